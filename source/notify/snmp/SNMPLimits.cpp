// Values shared by the SNMP trap senders that come from the system.
#include "source/notify/snmp/SNMPLimits.hpp"

#include <cstdlib>

#include "source/platform/TickCount.hpp"

namespace snmp {

unsigned short TrapPort() {
  const char* text = std::getenv("ORVNOTIFY_SNMP_TRAP_PORT");
  if (text == nullptr || *text == '\0') return kTrapPort;
  char* end = nullptr;
  long port = std::strtol(text, &end, 10);
  if (*end != '\0' || port < 1 || port > 65535) return kTrapPort;
  return static_cast<unsigned short>(port);
}

uint32_t UpTimeCounter() { return TickCountMs() / 10; }

}  // namespace snmp
