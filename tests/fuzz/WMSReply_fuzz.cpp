// Fuzz target: the session request and SMB message reply checks. The first input byte
// picks the check; the rest is the reply.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "source/notify/wms/WMSMessagePacket.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> reply(data + 1, data + size);  // own allocation: overreads are caught
  wms::CWMSMessagePacket packet;
  const uint8_t* p = reply.data();
  size_t n = reply.size();
  int rc = 0;
  switch (data[0] % 5) {
    case 0: rc = packet.CheckResult_SessionRequest(p, n); break;
    case 1: rc = packet.CheckResult_SingleMessage(p, n); break;
    case 2: rc = packet.CheckResult_MultiMessageStart(p, n); break;
    case 3: rc = packet.CheckResult_MultiMessageText(p, n); break;
    default: rc = packet.CheckResult_MultiMessageEnd(p, n); break;
  }
  // A taken SMB reply is exactly 39 or 41 bytes (or another session type).
  if (rc == 0 && data[0] % 5 != 0 && packet.SessionType() == wms::kSessionMessage && n != 39 && n != 41)
    __builtin_trap();
  return 0;
}
