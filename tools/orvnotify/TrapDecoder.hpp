// Decodes an SNMP trap message (v1 Trap-PDU of RFC 1157, v2c SNMPv2-Trap-PDU of RFC
// 3416) for the demo's receiver. Every read is checked against the datagram's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct DecodedTrap {
  long version = -1;  // 0 v1, 1 v2c
  std::string community;
  std::string enterprise;  // v1 only
  std::string agent;       // v1 only
  long genericTrap = -1, specificTrap = -1;
  unsigned long timeStamp = 0;
  // "name = value", the value shown by its syntax.
  std::vector<std::string> bindings;
};

// False when the bytes are not a trap message this decoder knows.
bool DecodeTrap(const uint8_t* data, size_t length, DecodedTrap* out);

}  // namespace cli
