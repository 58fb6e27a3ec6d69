// The Hayes modem dialogue of the pager (ITU-T V.250 commands and result codes).
#include "source/notify/pager/PagerModem.hpp"

#include <strings.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "frame/DebugTrace.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kResultWords[] = {"OK",          "CONNECT", "RING",      "NO CARRIER", "ERROR",
                                    "CONNECT 1200", "NO DIALTONE", "BUSY", "NO ANSWER",  "UNEXPECT"};

// Echo off, verbose results, DCD follows the carrier, a DTR drop hangs up, a one-second
// pause for each comma in a dial string.
const char kSetupCommand[] = "ATE0V1&C1&D2S8=1";

std::mutex g_pausesMutex;
PagerPauses g_pauses;

// Saturates: the deadline of ReceiveLine is the clock's far end, whose distance in
// milliseconds does not fit in 32 bits (cut, it would be any wait at all, even none).
unsigned RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left < std::numeric_limits<unsigned>::max() ? static_cast<unsigned>(left)
                                                      : std::numeric_limits<unsigned>::max();
}

// ReceiveLine whose byte waits also end at the deadline.
bool ReceiveLineBefore(CSerialPort& port, char* buffer, size_t maxChars, size_t* count, unsigned waitMs,
                       Clock::time_point deadline) {
  *count = 0;
  size_t stored = 0;
  while (stored < maxChars) {
    unsigned left = RemainingMs(deadline);
    SerialTimeouts timeouts;
    timeouts.readIntervalMs = pager_limits::kByteIntervalMs;
    timeouts.readTotalConstantMs = waitMs < left ? waitMs : left;
    timeouts.writeTotalConstantMs = waitMs;
    port.SetTimeouts(timeouts);
    unsigned char byte = 0;
    size_t got = 0;
    if (timeouts.readTotalConstantMs == 0 || !port.Read(&byte, 1, &got) || got == 0) {
      DebugTrace(ORV_TRACE_ERROR, "ReceiveLine", "ReadFile(Read COM) Error!\n");
      return false;
    }
    if (byte == '\r' || byte == '\n' || byte == '\0') {
      if (stored > 0) break;
      continue;
    }
    buffer[stored++] = static_cast<char>(byte);
  }
  buffer[stored] = '\0';
  int n = static_cast<int>(stored);
  DebugTrace(ORV_TRACE_INFO, "ReceiveLine", "%d Bytes Received(%*.*s)\n", n, n, n, buffer);
  *count = stored;
  return true;
}

// Sends a command and requires OK within waitMs.
bool CommandOk(CSerialPort& port, const char* command, unsigned waitMs) {
  return SendAtCommand(port, command) && GetModemReturnCode(port, waitMs) == kModemOk;
}

}  // namespace

const char* ModemResultWord(int index) {
  if (index < 0 || index > kModemUnexpected) index = kModemUnexpected;
  return kResultWords[index];
}

void PagerSleep(unsigned ms) {
  if (ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int ModemResultOfLine(const char* line) {
  if (line[0] == '\0') return -1;
  if (line[0] >= '0' && line[0] <= '9') {
    // strtol saturates, so a long run of digits is still "above 8".
    long value = std::strtol(line, nullptr, 10);
    return value < kModemUnexpected ? static_cast<int>(value) : kModemUnexpected;
  }
  for (int i = kModemOk; i < kModemUnexpected; ++i)
    if (::strcasecmp(line, kResultWords[i]) == 0) return i;
  return -1;  // an echo of the command or an informational line
}

PagerPauses GetPagerPauses() {
  std::lock_guard<std::mutex> lock(g_pausesMutex);
  return g_pauses;
}

void SetPagerPauses(const PagerPauses& pauses) {
  std::lock_guard<std::mutex> lock(g_pausesMutex);
  g_pauses = pauses;
}

std::unique_ptr<CSerialPort> OpenComPort(int index) {
  std::string path = CSerialPort::DevicePath(index);
  std::unique_ptr<CSerialPort> port;
  int error = 0;
  if (index >= 0 && index < pager_limits::kPortCount) port = CSerialPort::Open(path, &error);
  if (!port) {
    DebugTrace(ORV_TRACE_ERROR, "OpenComPort", "Failed to open %s!\n", path.c_str());
    return nullptr;
  }
  DebugTrace(ORV_TRACE_INFO, "OpenComPort", "Open %s Successfully!\n", path.c_str());
  return port;
}

bool SendAtCommand(CSerialPort& port, const char* command) {
  size_t length = std::strlen(command);
  if (length > pager_limits::kMaxCommand) return false;
  char line[pager_limits::kMaxCommand + 1];
  std::memcpy(line, command, length);
  line[length++] = '\r';
  DebugTrace(ORV_TRACE_INFO, "SendAtCommand", "%s\n", command);
  PagerSleep(GetPagerPauses().beforeCommandMs);
  size_t written = 0;
  bool ok = port.Write(line, length, &written);
  ok = port.Flush() && ok;
  return ok && written == length;
}

bool ReceiveLine(CSerialPort& port, char* buffer, size_t maxChars, size_t* count, unsigned waitMs) {
  return ReceiveLineBefore(port, buffer, maxChars, count, waitMs, Clock::time_point::max());
}

int GetModemReturnCode(CSerialPort& port, unsigned waitMs) {
  // Every byte may take waitMs, but the whole answer must come within waitMs too: a modem
  // that chatters without a result must not keep the caller (and the pager lock) for ever.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  int result = kModemUnexpected;
  char line[pager_limits::kLineBuffer];
  size_t count = 0;
  while (ReceiveLineBefore(port, line, sizeof line - 1, &count, waitMs, deadline)) {
    int match = ModemResultOfLine(line);
    if (match >= 0) {
      result = match;
      break;
    }
  }
  DebugTrace(ORV_TRACE_INFO, "GetModemReturnCode", "Return code=%d(%s)\n", result, ModemResultWord(result));
  return result;
}

bool InitializeModem(CSerialPort& port, const char* extra) {
  SerialLineSettings settings;
  if (!port.GetLineSettings(&settings)) return false;
  settings.baudRate = 9600;
  settings.dataBits = 8;
  settings.parity = SerialParity::kNone;
  settings.stopBits = SerialStopBits::kOne;
  if (!port.SetLineSettings(settings)) {
    DebugTrace(ORV_TRACE_ERROR, "InitializeModem", "SetCommState failed,LastError=%d\n", port.LastError());
    return false;
  }
  unsigned status = 0;
  if (!port.GetModemStatus(&status))
    DebugTrace(ORV_TRACE_ERROR, "InitializeModem", "GetCommModemStatus failed,LastError=%d\n",
               port.LastError());
  DebugTrace(ORV_TRACE_INFO, "InitializeModem", "MS_CTS_ON is on\n");
  // Back to command mode should a call still be up; in command mode there is no answer.
  if (!SendAtCommand(port, "+++")) return false;
  if (!CommandOk(port, "ATZ", pager_limits::kResetWaitMs)) return false;
  if (!CommandOk(port, kSetupCommand, pager_limits::kResetWaitMs)) return false;
  if (extra != nullptr && !CommandOk(port, extra, pager_limits::kResetWaitMs)) return false;
  return true;
}

unsigned DialTimeMs(const char* digits) {
  unsigned ms = pager_limits::kDialBaseMs;
  for (const char* p = digits; *p != '\0'; ++p)
    ms += (*p == ',') ? pager_limits::kDialCommaMs : pager_limits::kDialDigitMs;
  return ms;
}

bool DialupModem(CSerialPort& port, const char* digits, bool waitForTone) {
  if (std::strlen(digits) > pager_limits::kMaxDialDigits) return false;
  if (!SendAtCommand(port, waitForTone ? "ATX4" : "ATX3")) return false;
  GetModemReturnCode(port, pager_limits::kDialModeWaitMs);  // any answer will do
  // The trailing ';' keeps the modem in command mode once the tones are out.
  std::string dial = "ATDT" + std::string(digits) + ";";
  return CommandOk(port, dial.c_str(), DialTimeMs(digits));
}

bool HangupModem(CSerialPort& port) { return CommandOk(port, "ATH0", pager_limits::kHangupWaitMs); }
