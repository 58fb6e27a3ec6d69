// Values shared by the SNMP trap senders that come from the system.
#include "source/notify/snmp/SNMPLimits.hpp"

#include <cstdlib>

#include "frame/DebugTrace.hpp"
#include "source/platform/TickCount.hpp"

namespace snmp {

unsigned short TrapPort() {
  const char* text = std::getenv("ORVNOTIFY_SNMP_TRAP_PORT");
  if (text == nullptr || *text == '\0') return kTrapPort;
  char* end = nullptr;
  long port = std::strtol(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || port < 1 || port > 65535) {
    // A mistyped port must not send the traps to 162 behind the caller's back.
    DebugTrace(ORV_TRACE_ERROR, "TrapPort", "ORVNOTIFY_SNMP_TRAP_PORT is not a port 1..65535: %s\n", text);
    return 0;
  }
  return static_cast<unsigned short>(port);
}

uint32_t UpTimeCounter() { return TickCountMs() / 10; }

}  // namespace snmp
