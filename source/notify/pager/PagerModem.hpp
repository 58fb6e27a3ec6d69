// The Hayes modem dialogue of the pager: AT commands (ITU-T V.250) written to a serial
// port, result words or numeric result codes read back line by line.
// The functions keep no state of their own; the caller holds the pager lock.
#pragma once

#include <cstddef>
#include <memory>

#include "source/platform/SerialPort.hpp"

// Caps and time-outs of the modem dialogue, kept together.
namespace pager_limits {
constexpr size_t kMaxCommand = 1000;    // characters of one AT command, without the CR
constexpr size_t kMaxDialDigits = 250;  // characters of one dial string
constexpr size_t kLineBuffer = 128;     // one result line: 127 characters and a zero
constexpr int kPortCount = 256;         // COM1 .. COM256
constexpr unsigned kByteIntervalMs = 2000;
constexpr unsigned kResetWaitMs = 10000;     // ATZ, the set-up string, an extra command
constexpr unsigned kDialModeWaitMs = 5000;   // ATX4 / ATX3
constexpr unsigned kHangupWaitMs = 20000;    // ATH0
constexpr unsigned kDialBaseMs = 8000;       // a dial: this plus per character
constexpr unsigned kDialCommaMs = 1000;      // a comma pauses the dial (S8=1) ...
constexpr unsigned kDialDigitMs = 500;       // ... any other character is one tone
}  // namespace pager_limits

// Indexes of the result table; the numeric result codes of a modem in ATV0 mode agree.
enum ModemResult {
  kModemOk = 0,
  kModemConnect = 1,
  kModemRing = 2,
  kModemNoCarrier = 3,
  kModemError = 4,
  kModemConnect1200 = 5,
  kModemNoDialtone = 6,
  kModemBusy = 7,
  kModemNoAnswer = 8,
  kModemUnexpected = 9,  // no answer, a failed read or an unknown numeric code
};

// "OK" .. "NO ANSWER", "UNEXPECT"; "UNEXPECT" for an index outside the table.
const char* ModemResultWord(int index);

// The result a received line stands for: a numeric code (9 when above 8) or one of the
// words, ignoring case; -1 for a line to skip (an empty line, an echo, an informational line).
int ModemResultOfLine(const char* line);

// The pauses of the dialogue, in milliseconds. They belong to the protocol (a modem needs
// the time); only tests shorten them.
struct PagerPauses {
  unsigned beforeCommandMs = 200;
  unsigned beforeHangupMs = 2000;
  unsigned betweenAttemptsMs = 1200;
  unsigned perWaitSecondMs = 1000;  // the length of one second of the caller's wait
};
PagerPauses GetPagerPauses();
void SetPagerPauses(const PagerPauses& pauses);
void PagerSleep(unsigned ms);

// COM index (0 is COM1); null when the index is 256 or above or the device cannot be opened.
std::unique_ptr<CSerialPort> OpenComPort(int index);

// Writes the command and a CR after the command pause; false when longer than
// kMaxCommand, or when not every byte was written.
bool SendAtCommand(CSerialPort& port, const char* command);

// Reads one line of at most maxChars characters into buffer (maxChars + 1 bytes), each
// byte within waitMs. CR, LF and NUL end a line; before the first character they are
// skipped. False on a failed read or a time-out.
bool ReceiveLine(CSerialPort& port, char* buffer, size_t maxChars, size_t* count, unsigned waitMs);

// The next result of the modem (a ModemResult), skipping echoes and informational lines;
// the whole search ends within waitMs.
int GetModemReturnCode(CSerialPort& port, unsigned waitMs);

// Line settings, then "+++", "ATZ", the set-up string and an optional extra command.
bool InitializeModem(CSerialPort& port, const char* extra);

// The time a dial of these characters may take before the modem answers.
unsigned DialTimeMs(const char* digits);

// Selects the dial mode (ATX4 waits for a dial tone and detects busy, ATX3 does not) and
// tone-dials the digits, staying in command mode; true when the modem answers OK.
bool DialupModem(CSerialPort& port, const char* digits, bool waitForTone);

bool HangupModem(CSerialPort& port);
