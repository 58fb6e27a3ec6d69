// CPager: a numeric page is a dial of the pager service, a wait, a dial of
// the message digits as touch tones into the open call, and a hang-up (ITU-T V.250).
#include "orvnotify/CPager.hpp"

#include <memory>

#include "frame/DebugTrace.hpp"
#include "frame/ExportEdge.hpp"
#include "frame/Locks.hpp"
#include "orvnotify/orvnotify_pager.h"
#include "source/notify/pager/PagerModem.hpp"
#include "source/util/text/TextHelpers.hpp"

namespace {

constexpr int kAttempts = 3;
constexpr unsigned kMaxWaitSeconds = 300;
constexpr unsigned kDefaultWaitSeconds = 2;
const char kDialCharacters[] = ",#*";  // pause, and the two tone keys beside the digits
const char kLabel[] = "CPager::DoNotify()";

// One modem dialogue at a time in the process, its waits included. Made at load, destroyed
// at unload.
CCountedLock g_pagerLock;

bool ValidArguments(const char* phone, const char* message, unsigned waitSeconds) {
  if (phone == nullptr || waitSeconds > kMaxWaitSeconds) return false;
  if (!IsDigitsOrIn(phone, kDialCharacters)) return false;
  return message == nullptr || IsDigitsOrIn(message, kDialCharacters);
}

// One attempt over an open port: set-up, hang-up, the two dials, hang-up.
int PageOnce(CSerialPort& port, const char* phone, const char* message, unsigned waitSeconds,
             const PagerPauses& pauses) {
  if (!InitializeModem(port, nullptr)) {
    DebugTrace(ORV_TRACE_ERROR, kLabel, "InitializeModem failed\n");
    return ORV_PAGER_MODEM_FAILED;
  }
  if (!HangupModem(port)) {  // clears a call still in progress
    DebugTrace(ORV_TRACE_ERROR, kLabel, "HangupModem failed\n");
    return ORV_PAGER_MODEM_FAILED;
  }
  DebugTrace(ORV_TRACE_INFO, kLabel, "Dialing %s ...\n", phone);
  if (!DialupModem(port, phone, true)) {
    DebugTrace(ORV_TRACE_ERROR, kLabel, "DialupModem(phonenumber) failed\n");
    HangupModem(port);
    return ORV_PAGER_DIAL_FAILED;
  }
  int result = ORV_OK;
  if (message != nullptr && *message != '\0') {
    unsigned wait = waitSeconds != 0 ? waitSeconds : kDefaultWaitSeconds;
    DebugTrace(ORV_TRACE_INFO, kLabel, "Waiting for %d seconds\n", static_cast<int>(wait));
    PagerSleep(wait * pauses.perWaitSecondMs);
    DebugTrace(ORV_TRACE_INFO, kLabel, "Dialing %s ...\n", message);
    if (!DialupModem(port, message, false)) {
      DebugTrace(ORV_TRACE_ERROR, kLabel, "DialupModem(message) failed\n");
      result = ORV_PAGER_DIAL_FAILED;
    }
  }
  PagerSleep(pauses.beforeHangupMs);  // lets the last tones go out before the line drops
  HangupModem(port);
  return result;
}

int Page(int portIndex, const char* phone, const char* message, unsigned waitSeconds) {
  CLockGuard guard(&g_pagerLock);
  guard.Acquire();
  if (!ValidArguments(phone, message, waitSeconds)) return ORV_PAGER_BAD_ARGUMENT;
  const PagerPauses pauses = GetPagerPauses();
  int result = ORV_OK;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    std::unique_ptr<CSerialPort> port = OpenComPort(portIndex & 0xFFFF);
    if (!port) {
      DebugTrace(ORV_TRACE_ERROR, kLabel, "OpenComPort failed\n");
      result = ORV_PAGER_PORT_FAILED;
      continue;  // the next attempt at once
    }
    result = PageOnce(*port, phone, message, waitSeconds, pauses);
    port.reset();
    if (result == ORV_OK || attempt == kAttempts) break;
    DebugTrace(ORV_TRACE_INFO, "CPager::DoNotify() failed", "ret=%d, now retry %d ...\n", result, attempt);
    PagerSleep(pauses.betweenAttemptsMs);
  }
  return result;
}

}  // namespace

CPager::CPager() : m_port(0) {}

CPager::CPager(int port) : m_port(port) {}

CPager::~CPager() = default;

int CPager::SetCOMPort(int port) {
  int previous = m_port;
  m_port = port;
  return previous;
}

int CPager::DoNotify(const char* phone, const char* message, unsigned int waitSeconds) {
  return ExportEdge(ORV_PAGER_NO_MEMORY, ORV_PAGER_MODEM_FAILED,
                    [&] { return Page(m_port, phone, message, waitSeconds); });
}
