// An SNMPv1 trap of the codec with typed bindings, byte for byte (RFC 1157 section 4.1.6).
#include "source/notify/snmp/SnmpPduCodec.hpp"

#include <gtest/gtest.h>

#include "source/notify/snmp/SnmpVarBindText.hpp"

namespace {

// Builds one whole message in memory and compares it with octets laid out by hand. The fields and
// the bindings parsed from text go first to TrapV1MessageSize, whose result sizes the buffer, and
// then with the same arguments to WriteTrapV1Message, so a disagreement between the two shows as a
// failed write or a wrong length.
TEST(SnmpPduCodecTrapV1, TheTrapPduCarriesEnterpriseGenericSpecificAndTypedBindings) {
  snmp::TrapV1Fields trap;
  ASSERT_TRUE(ber::ParseOid("1.3.6.1.4.1.32473", &trap.enterprise));
  const uint8_t agent[4] = {127, 0, 0, 1};
  std::copy(agent, agent + 4, trap.agentAddress);
  trap.genericTrap = 6;
  trap.specificTrap = 3;
  // The top bit of 0x80000000 would read as a sign, so a zero octet goes in front and the expected
  // time-stamp has five content octets, 00 80 00 00 00.
  trap.timeStamp = 0x80000000u;  // past 2^31 ticks: still a positive INTEGER
  ORV_SnmpVarBind vars[] = {{"1.3.6.1.4.1.32473.9.1", 'i', "42"}, {"1.3.6.1.4.1.32473.9.2", 's', "ok"}};
  std::vector<snmp::VarBind> bindings;
  ASSERT_EQ(snmp::ParseVarBinds(vars, 2, &bindings), ORV_OK);
  std::string got(snmp::TrapV1MessageSize(6, trap, bindings), '\0');
  ASSERT_TRUE(snmp::WriteTrapV1Message(reinterpret_cast<uint8_t*>(&got[0]), got.size(), "public", 6, trap, bindings));
  const uint8_t expected[] = {
      0x30, 0x4f,                                            // Message
      0x02, 0x01, 0x00,                                      // version-1
      0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c',              // community
      0xa4, 0x42,                                            // Trap-PDU
      0x06, 0x08, 0x2b, 0x06, 0x01, 0x04, 0x01, 0x81, 0xfd, 0x59,  // enterprise
      0x40, 0x04, 0x7f, 0x00, 0x00, 0x01,                    // agent-addr
      0x02, 0x01, 0x06,                                      // generic-trap
      0x02, 0x01, 0x03,                                      // specific-trap
      0x43, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00,              // time-stamp
      0x30, 0x23,                                            // variable-bindings
      0x30, 0x0f, 0x06, 0x0a, 0x2b, 0x06, 0x01, 0x04, 0x01, 0x81, 0xfd, 0x59, 0x09, 0x01, 0x02, 0x01, 0x2a,
      0x30, 0x10, 0x06, 0x0a, 0x2b, 0x06, 0x01, 0x04, 0x01, 0x81, 0xfd, 0x59, 0x09, 0x02, 0x04, 0x02, 'o', 'k'};
  // The explicit length keeps the zero octets inside the array from ending the string early.
  EXPECT_EQ(got, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

}  // namespace
