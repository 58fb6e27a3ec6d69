// The Hayes modem dialogue of the pager (ITU-T V.250 commands and result codes).
#include "source/notify/pager/PagerModem.hpp"

#include <strings.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "frame/DebugTrace.hpp"
#include "source/notify/pager/SerialLineStream.hpp"
#include "source/util/net/Deadline.hpp"
#include "source/util/net/LineDialogue.hpp"

namespace {

const char* const kResultWords[] = {"OK",          "CONNECT", "RING",      "NO CARRIER", "ERROR",
                                    "CONNECT 1200", "NO DIALTONE", "BUSY", "NO ANSWER",  "UNEXPECT"};

// Echo off, verbose results, DCD follows the carrier, a DTR drop hangs up, a one-second
// pause for each comma in a dial string.
const char kSetupCommand[] = "ATE0V1&C1&D2S8=1";

// All a reply may hold before its result: more than a 9600-baud line carries within the
// longest wait (a dial of 250 commas).
constexpr size_t kMaxReply = 1 << 18;

std::mutex g_pausesMutex;
PagerPauses g_pauses;

void TraceReceivedLine(const char* label, const std::string& line) {
  const int n = static_cast<int>(line.size());
  DebugTrace(ORV_TRACE_INFO, label, "%d Bytes Received(%*.*s)\n", n, n, n, line.c_str());
}

void TraceReadError() { DebugTrace(ORV_TRACE_ERROR, "ReceiveLine", "ReadFile(Read COM) Error!\n"); }

bool IsResultLine(const std::string& line) { return ModemResultOfLine(line.c_str()) >= 0; }

// The line dialogue of one modem call over the port: AT commands out, result lines in
// (CR, LF or NUL end a line, empty lines skipped, a line cut at maxChars characters).
class ModemDialogue {
 public:
  ModemDialogue(CSerialPort& port, unsigned waitMs, size_t maxChars = pager_limits::kLineBuffer - 1)
      : m_stream(port, waitMs), m_dialogue(&m_stream, Names(), Limits(maxChars), LineDialogue::kCrLfNul) {}
  LineDialogue& operator*() { return m_dialogue; }
  LineDialogue* operator->() { return &m_dialogue; }

 private:
  static LineDialogue::Trace Names() {
    LineDialogue::Trace trace;
    trace.sendLabel = "SendAtCommand";
    trace.receiveLabel = "ReceiveLine";
    trace.eachLine = &TraceReceivedLine;
    return trace;
  }
  static LineDialogue::Limits Limits(size_t maxChars) {
    LineDialogue::Limits limits;
    limits.maxLine = maxChars + 1;
    limits.maxReply = kMaxReply;
    limits.cutLongLines = true;
    return limits;
  }

  SerialLineStream m_stream;
  LineDialogue m_dialogue;
};

// The result a reply ends with: its last line's.
int ResultOfReply(const std::string& reply) {
  const size_t end = reply.size() >= 2 ? reply.size() - 2 : 0;  // without the last "\r\n"
  const size_t previous = end > 0 ? reply.rfind('\n', end - 1) : std::string::npos;
  const size_t begin = previous == std::string::npos ? 0 : previous + 1;
  return ModemResultOfLine(reply.substr(begin, end - begin).c_str());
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
  if (std::strlen(command) > pager_limits::kMaxCommand) return false;
  PagerSleep(GetPagerPauses().beforeCommandMs);
  ModemDialogue modem(port, 0);  // written within the port's time-outs
  return modem->Send(std::string(command) + "\r", Deadline()) == LineDialogue::kOk;
}

bool ReceiveLine(CSerialPort& port, char* buffer, size_t maxChars, size_t* count, unsigned waitMs) {
  *count = 0;
  ModemDialogue modem(port, waitMs, maxChars);
  std::string line;
  if (maxChars > 0 && modem->ReadLine(&line, Deadline()) != LineDialogue::kOk) {  // each byte within waitMs
    TraceReadError();
    return false;
  }
  if (maxChars == 0) TraceReceivedLine("ReceiveLine", line);  // room for nothing: nothing read
  std::memcpy(buffer, line.data(), line.size());
  buffer[line.size()] = '\0';
  *count = line.size();
  return true;
}

int GetModemReturnCode(CSerialPort& port, unsigned waitMs) {
  // Every byte may take waitMs, but the whole answer must come within waitMs too: a modem
  // that chatters without a result must not keep the caller (and the pager lock) for ever.
  ModemDialogue modem(port, waitMs);
  std::string reply;
  int result = kModemUnexpected;
  if (modem->ReadReply(&reply, &IsResultLine, Deadline::In(waitMs < INT_MAX ? static_cast<int>(waitMs) : INT_MAX)) == LineDialogue::kOk)
    result = ResultOfReply(reply);
  else
    TraceReadError();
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
