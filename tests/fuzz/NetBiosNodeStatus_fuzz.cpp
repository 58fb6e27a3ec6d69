// Fuzz target: the node status response check. The input's first two bytes are
// overwritten with the request's id so that every input reaches the checks behind it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "source/notify/wms/NetBiosNodeStatus.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netbios::CNodeStatusPacket packet(0);
  std::vector<uint8_t> response(data, data + size);
  if (size >= 2) {
    response[0] = static_cast<uint8_t>(packet.TransactionId() >> 8);
    response[1] = static_cast<uint8_t>(packet.TransactionId());
  }
  std::string name;
  int rc = packet.CheckResult_NodeStatusRequest(response.data(), response.size(), &name);
  if (rc == 0 && (name.empty() || name.size() > 15)) __builtin_trap();
  return 0;
}
