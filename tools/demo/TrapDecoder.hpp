// Decodes an SNMP notification for the demo's receiver: the v1 Trap-PDU of RFC 1157, the
// SNMPv2-Trap-PDU and InformRequest-PDU of RFC 3416 in a v2c message, and the header and
// USM parameters of an SNMPv3 message (RFC 3412, RFC 3414) with its PDU when it is not
// encrypted; the digest is not checked. Every read is checked against the datagram's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct DecodedTrap {
  long version = -1;  // 0 v1, 1 v2c, 3 v3
  unsigned pduType = 0;  // 0xA4 v1 trap, 0xA7 v2 trap, 0xA6 inform
  long requestId = 0;
  // v3 only: the user, the authoritative engine and the security level.
  std::string user, engineId;
  long boots = 0, engineTime = 0;
  bool authenticated = false, encrypted = false;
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

}  // namespace demo
