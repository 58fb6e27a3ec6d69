// The SNMP layer under the v2c sender: exact bytes of a trap message, the same message
// through net-snmp's parser, session rules, and a send to a UDP receiver on loopback.
// link: -lnetsnmp
#include "source/notify/snmp/WinSnmp.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/NetSnmpDecode.hpp"
#include "support/UdpReceiver.hpp"

namespace {

using namespace winsnmp;

// Starts the layer and opens a session for one test.
struct Open {
  // The layer must be started before a session can be created; the destructor undoes the two steps
  // in reverse order. Declare an Open before anything that is built from its session.
  Open() {
    EXPECT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), kSuccess);
    session = SnmpCreateSession(nullptr, 0, nullptr, nullptr);
  }
  ~Open() {
    SnmpClose(session);
    SnmpCleanup();
  }
  Session* session;
};

// A Value carries its content in the member that fits its syntax: number here, oid and bytes in
// the two helpers below.
Value TimeTicks(uint32_t n) {
  Value v;
  v.syntax = ber::kTimeTicks;
  v.number = n;
  return v;
}
Value OidValue(const char* text) {
  Value v;
  v.syntax = ber::kObjectId;
  // SnmpStrToOid returns the number of components and 0 for text it can't parse, so a mistyped
  // constant fails here and not later in the encoding.
  EXPECT_GT(SnmpStrToOid(text, &v.oid), 0);
  return v;
}
Value Text(const std::string& s) {
  Value v;
  v.syntax = ber::kOctetString;
  v.bytes = s;
  return v;
}
Oid Name(const char* text) {
  Oid o;
  EXPECT_GT(SnmpStrToOid(text, &o), 0) << text;
  return o;
}

// A trap with sysUpTime.0, snmpTrapOID.0 and the given texts, and its context.
struct Built {
  Context* context;
  Pdu* pdu;
};
// The order of the bindings matters: an SNMPv2 trap starts with sysUpTime.0 and snmpTrapOID.0.
// Index 0 appends and returns the new one-based position, hence the expected 1 and 2. Request id,
// error status and error index are passed as zero.
Built Build(Open& open, const char* community, uint32_t ticks, const std::vector<std::string>& texts) {
  Vbl* list = SnmpCreateVbl(open.session, nullptr, nullptr);
  Value ticksValue = TimeTicks(ticks), trapOid = OidValue("1.3.6.1.4.1.5931.141.0.5");
  Oid upTime = Name(".1.3.6.1.2.1.1.3.0"), trapName = Name(".1.3.6.1.6.3.1.1.4.1.0");
  EXPECT_EQ(SnmpSetVb(list, 0, &upTime, &ticksValue), 1);
  EXPECT_EQ(SnmpSetVb(list, 0, &trapName, &trapOid), 2);
  Oid textName = Name("1.3.6.1.4.1.5931.141.0.5");
  for (const std::string& t : texts) {
    Value v = Text(t);
    EXPECT_GT(SnmpSetVb(list, 0, &textName, &v), 0);
  }
  // Octets refers to the caller's characters with an explicit length, so the terminating zero is
  // not part of the community.
  Octets octets{community, std::strlen(community)};
  return {SnmpStrToContext(open.session, &octets), SnmpCreatePdu(open.session, kPduTrapV2, 0, 0, 0, list)};
}

// The same, as SnmpSendMsg encodes it.
std::string Encoded(Open& open, const char* community, uint32_t ticks,
                    const std::vector<std::string>& texts) {
  Built trap = Build(open, community, ticks, texts);
  std::string wire;
  EXPECT_TRUE(SnmpEncodeMsg(trap.context, trap.pdu, &wire));
  return wire;
}

TEST(WinSnmp, EncodesTheTwoStandardBindingsExactly) {
  Open open;
  // The nested lengths add up from the inside: bindings of 15 and 27 bytes make 0x2A, three
  // integers and the list header make the PDU 0x35, and version and community bring the message to
  // 0x42 = 66. In the last OID, 5931 takes two base-128 bytes, AE 2B (46 * 128 + 43), and 141
  // becomes 81 0D.
  const unsigned char expected[] = {
      0x30, 0x42, 0x02, 0x01, 0x01, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA7, 0x35, 0x02, 0x01,
      0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x2A, 0x30, 0x0D, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02,
      0x01, 0x01, 0x03, 0x00, 0x43, 0x01, 0x00, 0x30, 0x19, 0x06, 0x0A, 0x2B, 0x06, 0x01, 0x06, 0x03, 0x01,
      0x01, 0x04, 0x01, 0x00, 0x06, 0x0B, 0x2B, 0x06, 0x01, 0x04, 0x01, 0xAE, 0x2B, 0x81, 0x0D, 0x00, 0x05};
  EXPECT_EQ(Encoded(open, "public", 0, {}),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(WinSnmp, NetSnmpDecodesTheSameTrap) {
  Open open;
  std::string longText(300, 'L');
  // The tick count has its top bit set, so it needs a leading zero byte in BER to stay positive.
  // The 300-byte text is beyond the 127 that a one-byte length can express, so the long length
  // form is exercised too.
  std::string wire = Encoded(open, "ops", 0x89ABCDEFu, {"disk full", longText});
  orvtest::NetSnmpMessage m;
  ASSERT_TRUE(orvtest::NetSnmpParse(wire, &m));
  EXPECT_EQ(m.version, SNMP_VERSION_2c);
  EXPECT_EQ(m.community, "ops");
  EXPECT_EQ(m.command, SNMP_MSG_TRAP2);
  EXPECT_EQ(m.requestId, 0);
  EXPECT_EQ(m.errorStatus, 0);
  EXPECT_EQ(m.errorIndex, 0);
  ASSERT_EQ(m.bindings.size(), 4u);
  EXPECT_EQ(m.bindings[0].name, "1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(m.bindings[0].type, ASN_TIMETICKS);
  EXPECT_EQ(m.bindings[0].text, std::to_string(0x89ABCDEFul));
  EXPECT_EQ(m.bindings[1].name, "1.3.6.1.6.3.1.1.4.1.0");
  EXPECT_EQ(m.bindings[1].type, ASN_OBJECT_ID);
  EXPECT_EQ(m.bindings[1].text, "1.3.6.1.4.1.5931.141.0.5");
  EXPECT_EQ(m.bindings[2].name, "1.3.6.1.4.1.5931.141.0.5");
  EXPECT_EQ(m.bindings[2].type, ASN_OCTET_STR);
  EXPECT_EQ(m.bindings[2].text, "disk full");
  EXPECT_EQ(m.bindings[3].text, longText);
}

TEST(WinSnmp, SessionAndArgumentRules) {
  // Must run before Open is constructed, since Open starts the layer. The error is read with a
  // null session because none could be created.
  EXPECT_EQ(SnmpCreateSession(nullptr, 0, nullptr, nullptr), nullptr);  // not started
  EXPECT_EQ(SnmpGetLastError(nullptr), kErrNotInitialized);
  Open open;
  ASSERT_NE(open.session, nullptr);
  EXPECT_EQ(SnmpSetTranslateMode(kTranslateUntranslatedV2), kSuccess);
  EXPECT_EQ(SnmpSetTranslateMode(0), kFailure);
  Oid oid;
  // The leading dot is optional and doesn't count as a component. A non-digit part or a trailing
  // dot makes the whole text invalid, with 0 as the result.
  EXPECT_EQ(SnmpStrToOid(".1.3.6.1.2.1.1.3.0", &oid), 9);
  EXPECT_EQ(SnmpStrToOid(".1.3.6.1.4.1.5931.141.0.x", &oid), 0);
  EXPECT_EQ(SnmpStrToOid(".1.3.6.1.4.1.5931.", &oid), 0);
  EXPECT_EQ(SnmpStrToEntity(open.session, "no-such-host.invalid"), nullptr);
  EXPECT_EQ(SnmpGetLastError(open.session), kErrEntity);
  EXPECT_NE(SnmpStrToEntity(open.session, "::1"), nullptr);
  Vbl* list = SnmpCreateVbl(open.session, nullptr, nullptr);
  Value v = Text("x");
  Oid name = Name("1.3.6");
  // Index 0 appends, and an index from 1 replaces an existing binding. The list is still empty
  // here, so 2 is refused; after one append, index 1 replaces it and returns 1.
  EXPECT_EQ(SnmpSetVb(list, 2, &name, &v), 0);  // no binding 2 to replace
  EXPECT_EQ(SnmpSetVb(list, 0, &name, &v), 1);
  EXPECT_EQ(SnmpSetVb(list, 1, &name, &v), 1);
  Value bad;
  // A syntax the layer doesn't encode is refused when the binding is set, before it can reach a
  // message.
  bad.syntax = 0x41;
  EXPECT_EQ(SnmpSetVb(list, 0, &name, &bad), 0);
  EXPECT_EQ(SnmpCreatePdu(open.session, 0xA4, 0, 0, 0, list), nullptr);  // only SNMPv2 traps
}

TEST(WinSnmp, SendsToPort162OfTheDestination) {
  orvtest::UdpReceiver receiver;
  // Sends the layer's trap traffic to the receiver's own port, so the test needs neither port 162
  // nor the rights to bind it. The receiver has to exist first to supply that port.
  orvtest::TrapPortOverride port(receiver.Port());
  Open open;
  Built trap = Build(open, "public", 42, {"over the wire"});
  // Encoding the same trap separately gives the bytes to compare with: the datagram must equal
  // them from first to last.
  std::string expected;
  ASSERT_TRUE(SnmpEncodeMsg(trap.context, trap.pdu, &expected));
  Entity* to = SnmpStrToEntity(open.session, "127.0.0.1");
  ASSERT_EQ(SnmpSendMsg(open.session, nullptr, to, trap.context, trap.pdu), kSuccess);
  EXPECT_EQ(receiver.Receive(), expected);
}

}  // namespace
