// The PDU layer of informs: an InformRequest as net-snmp's own parser reads it, the
// Response read back by ours, every truncation of it refused, and the notification's
// bindings (an invalid trap OID refused).
// link: -lnetsnmp
#include "source/notify/snmp/SnmpPduCodec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/NetSnmpDecode.hpp"

namespace {

// Each non-empty line of the text becomes a binding of its own. The text here has a blank line
// between two CRLF breaks, which adds none, so there are four: uptime, trap OID, "first" and
// "second". The trap OID joins both arguments, 1.3.6.1.4.1.5931 and 141.0.7, and also names the
// text bindings.
TEST(SnmpPduCodec, InformAsNetSnmpReadsIt) {
  std::vector<snmp::VarBind> bindings;
  ASSERT_TRUE(snmp::NotificationBindings(".1.3.6.1.4.1.5931", "141.0.7", "first\r\n\r\nsecond", 4321, &bindings));
  snmp::PduFields fields;
  fields.type = snmp::kPduInformRequest;
  // Four different bytes, so a wrong byte order or a lost byte would show in the id read back.
  fields.requestId = 0x12345678;
  std::string wire = snmp::EncodeV2cMessage("ops", fields, bindings);
  orvtest::NetSnmpMessage m;
  ASSERT_TRUE(orvtest::NetSnmpParse(wire, &m));
  EXPECT_EQ(m.version, SNMP_VERSION_2c);
  EXPECT_EQ(m.community, "ops");
  EXPECT_EQ(m.command, SNMP_MSG_INFORM);
  EXPECT_EQ(m.requestId, 0x12345678);
  ASSERT_EQ(m.bindings.size(), 4u);
  EXPECT_EQ(m.bindings[0].name, "1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(m.bindings[0].text, "4321");
  EXPECT_EQ(m.bindings[1].text, "1.3.6.1.4.1.5931.141.0.7");
  EXPECT_EQ(m.bindings[2].name, "1.3.6.1.4.1.5931.141.0.7");
  EXPECT_EQ(m.bindings[2].text, "first");
  EXPECT_EQ(m.bindings[3].text, "second");
}

// An empty text adds no binding, which leaves the uptime and the trap OID.
TEST(SnmpPduCodec, ResponseReadBackAndTruncationsRefused) {
  snmp::PduFields fields;
  fields.type = snmp::kPduResponse;
  fields.requestId = 99;
  fields.errorStatus = 0;
  std::vector<snmp::VarBind> bindings;
  ASSERT_TRUE(snmp::NotificationBindings("1.3.6.1.4.1.99", "1", "", 7, &bindings));
  std::string wire = snmp::EncodeV2cMessage("public", fields, bindings);
  long version = -1;
  std::string community;
  snmp::ReceivedPdu pdu;
  ASSERT_TRUE(snmp::DecodeCommunityMessage(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), &version,
                                           &community, &pdu));
  // On the wire, version 1 stands for SNMPv2c; SNMPv1 is 0.
  EXPECT_EQ(version, 1);
  EXPECT_EQ(community, "public");
  EXPECT_EQ(pdu.fields.type, snmp::kPduResponse);
  EXPECT_EQ(pdu.fields.requestId, 99);
  ASSERT_EQ(pdu.bindings.size(), 2u);
  EXPECT_EQ(pdu.bindings[0].second, 7);
  // Runs from no bytes at all to one byte short of the whole. The outputs are reused between
  // rounds and not checked, as only the refusal counts.
  for (size_t n = 0; n < wire.size(); ++n)
    EXPECT_FALSE(snmp::DecodeCommunityMessage(reinterpret_cast<const uint8_t*>(wire.data()), n, &version,
                                              &community, &pdu))
        << n;
}

// One part that is not a number spoils the whole OID, and two empty parts give no OID at all.
TEST(SnmpPduCodec, InvalidTrapOidRefused) {
  std::vector<snmp::VarBind> bindings;
  EXPECT_FALSE(snmp::NotificationBindings(".1.3.6.1.4.1.5931", "141.x", "t", 0, &bindings));
  EXPECT_FALSE(snmp::NotificationBindings("", "", "t", 0, &bindings));
}

// Zero is ruled out too. FakeEngine in the inform tests puts 0 in its Reports, so an id of 0 could
// not be told from theirs.
TEST(SnmpPduCodec, RequestIdsArePositiveAndDistinct) {
  int32_t a = snmp::NextRequestId(), b = snmp::NextRequestId();
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
}

}  // namespace
