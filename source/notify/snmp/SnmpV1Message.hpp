// An SNMPv1 trap message with typed bindings (RFC 1157 section 4.1.6):
//
//   Message  ::= SEQUENCE { version INTEGER (0), community OCTET STRING, Trap-PDU }
//   Trap-PDU ::= [4] IMPLICIT SEQUENCE {
//       enterprise OBJECT IDENTIFIER, agent-addr IpAddress, generic-trap INTEGER,
//       specific-trap INTEGER, time-stamp TimeTicks, variable-bindings VarBindList }
//
// Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "source/notify/snmp/SnmpPduCodec.hpp"

namespace snmp {

struct V1Trap {
  std::string community;
  ber::Oid enterprise;
  uint8_t agentAddress[4] = {0, 0, 0, 0};
  int32_t genericTrap = 6;  // enterpriseSpecific
  int32_t specificTrap = 0;
  uint32_t timeStamp = 0;
  std::vector<VarBind> bindings;
};

// The message's bytes; empty when it cannot be built.
std::string EncodeV1Trap(const V1Trap& trap);

}  // namespace snmp
