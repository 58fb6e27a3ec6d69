// The SNMPv2c trap exports: what each sends (decoded by net-snmp's parser from what a
// UDP receiver on loopback got) and the step codes. ORVNOTIFY_SNMP_TRAP_PORT points the
// destination port at the receiver.
// link: -lnetsnmp
#include <gtest/gtest.h>

#include <string>

#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPLimits.hpp"
#include "source/notify/snmp/SNMPTrapEx.hpp"
#include "support/NetSnmpDecode.hpp"
#include "support/UdpReceiver.hpp"

namespace {

class SNMPTrapEx : public ::testing::Test {
 protected:
  // The next datagram, decoded; false when none came within waitMs.
  bool Received(orvtest::NetSnmpMessage* m, int waitMs = 3000) {
    std::string wire = m_receiver.Receive(waitMs);
    return !wire.empty() && orvtest::NetSnmpParse(wire, m);
  }
  orvtest::UdpReceiver m_receiver;
  orvtest::TrapPortOverride m_port{m_receiver.Port()};
};

TEST_F(SNMPTrapEx, SendsUpTimeTrapOidAndOneBindingPerLine) {
  uint32_t before = snmp::UpTimeCounter();
  ASSERT_EQ(SendSNMPTrapEx("127.0.0.1", 5, "public", "a\r\n\r\nb"), 0);
  orvtest::NetSnmpMessage m;
  ASSERT_TRUE(Received(&m));
  EXPECT_EQ(m.version, SNMP_VERSION_2c);
  EXPECT_EQ(m.community, "public");
  EXPECT_EQ(m.command, SNMP_MSG_TRAP2);
  EXPECT_EQ(m.requestId, 0);
  ASSERT_EQ(m.bindings.size(), 4u);
  EXPECT_EQ(m.bindings[0].name, "1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(m.bindings[0].type, ASN_TIMETICKS);
  unsigned long ticks = std::stoul(m.bindings[0].text);
  EXPECT_GE(ticks, before);
  EXPECT_LE(ticks, before + 500);
  EXPECT_EQ(m.bindings[1].name, "1.3.6.1.6.3.1.1.4.1.0");
  EXPECT_EQ(m.bindings[1].text, "1.3.6.1.4.1.5931.141.0.5");
  for (int i : {2, 3}) {
    EXPECT_EQ(m.bindings[i].name, "1.3.6.1.4.1.5931.141.0.5");
    EXPECT_EQ(m.bindings[i].type, ASN_OCTET_STR);
  }
  EXPECT_EQ(m.bindings[2].text, "a");
  EXPECT_EQ(m.bindings[3].text, "b");
}

TEST_F(SNMPTrapEx, TrapOidOfEachExport) {
  struct Row {
    const char* name;
    int rc;
    const char* trapOid;
  } rows[] = {
      {"Ex2", SendSNMPTrapEx2("127.0.0.1", "7.1", "ops", "x"), "1.3.6.1.4.1.5931.7.1"},
      {"null enterprise", SendSNMPTrapExWithEnterprise("127.0.0.1", nullptr, "7.1", "ops", "x"),
       "1.3.6.1.4.1.5931.7.1"},
      {"enterprise", SendSNMPTrapExWithEnterprise("127.0.0.1", ".1.3.6.1.4.1.99", "0.3", "ops", "x"),
       "1.3.6.1.4.1.99.0.3"},
      {"empty text", SendSNMPTrapEx("127.0.0.1", 12, "ops", ""), "1.3.6.1.4.1.5931.141.0.12"},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(r.rc, 0) << r.name;
    orvtest::NetSnmpMessage m;
    ASSERT_TRUE(Received(&m)) << r.name;
    EXPECT_EQ(m.community, "ops");
    ASSERT_GE(m.bindings.size(), 2u) << r.name;
    EXPECT_EQ(m.bindings[1].text, r.trapOid) << r.name;
    EXPECT_EQ(m.bindings.size(), std::string(r.name) == "empty text" ? 2u : 3u) << r.name;
    if (m.bindings.size() == 3) {
      EXPECT_EQ(m.bindings[2].name, r.trapOid) << r.name;
    }
  }
}

TEST_F(SNMPTrapEx, StepCodes) {
  EXPECT_EQ(SendSNMPTrapEx2("127.0.0.1", "x.1", "public", "t"), ORV_SNMP_EX_TRAP_OID);
  EXPECT_EQ(SendSNMPTrapEx2("127.0.0.1", "1..2", "public", "t"), ORV_SNMP_EX_TRAP_OID);
  EXPECT_EQ(SendSNMPTrapEx2("127.0.0.1", "", "public", "t"), ORV_SNMP_EX_TRAP_OID);
  EXPECT_EQ(SendSNMPTrapEx("127.0.0.1", -5, "public", "t"), ORV_SNMP_EX_TRAP_OID);
  EXPECT_EQ(SendSNMPTrapExWithEnterprise("127.0.0.1", "enterprise", "1", "public", "t"),
            ORV_SNMP_EX_TRAP_OID);
  EXPECT_EQ(SendSNMPTrapEx("no-such-host.invalid", 1, "public", "t"), ORV_SNMP_EX_DESTINATION);
  EXPECT_EQ(SendSNMPTrapEx("", 1, "public", "t"), ORV_SNMP_EX_DESTINATION);
  // Loopback broadcast: the system refuses the datagram.
  EXPECT_EQ(SendSNMPTrapEx("127.255.255.255", 1, "public", "t"), ORV_SNMP_EX_SEND);
  // More than a datagram holds.
  EXPECT_EQ(SendSNMPTrapEx("127.0.0.1", 1, "public", std::string(70000, 'z').c_str()), ORV_SNMP_EX_SEND);
  EXPECT_EQ(SendSNMPTrapEx(nullptr, 1, "public", "t"), ORV_SNMP_MISSING_ARGUMENT);
  EXPECT_EQ(SendSNMPTrapEx("127.0.0.1", 1, nullptr, "t"), ORV_SNMP_MISSING_ARGUMENT);
  EXPECT_EQ(SendSNMPTrapEx("127.0.0.1", 1, "public", nullptr), ORV_SNMP_MISSING_ARGUMENT);
  EXPECT_EQ(SendSNMPTrapEx2("127.0.0.1", nullptr, "public", "t"), ORV_SNMP_MISSING_ARGUMENT);
  orvtest::NetSnmpMessage m;
  EXPECT_FALSE(Received(&m, 200));  // none of the above sent anything
}

// A trap identifier that does not fit (past 255 characters or 128 arcs) is refused, never
// cut: a cut one would send the trap under another identity.
TEST_F(SNMPTrapEx, TrapIdentifierThatDoesNotFitIsRefused) {
  const std::string enterprise = ".1.3.6.1.4.1.5931";
  auto suffixOf = [](size_t arcs) {
    std::string s = "1";
    for (size_t i = 1; i < arcs; ++i) s += ".1";
    return s;
  };
  // Exactly 255 characters: the longest that goes, whole.
  std::string fits = suffixOf((255 - enterprise.size()) / 2);
  ASSERT_EQ(enterprise.size() + 1 + fits.size(), 255u);
  EXPECT_EQ(SendSNMPTrapEx2("127.0.0.1", fits.c_str(), "public", "t"), 0);
  orvtest::NetSnmpMessage m;
  ASSERT_TRUE(Received(&m));
  EXPECT_EQ(m.bindings[1].text.size(), 254u);  // 255 characters less the leading dot
  for (size_t arcs : {size_t{120}, size_t{200}}) {
    EXPECT_EQ(SendSNMPTrapEx2("127.0.0.1", suffixOf(arcs).c_str(), "public", "t"), ORV_SNMP_EX_TRAP_OID) << arcs;
  }
  EXPECT_FALSE(Received(&m, 200));
}

}  // namespace

namespace {

// The v2c trap message byte for byte as the earlier WinSNMP-shaped layer built it:
// sysUpTime.0 = 0 and snmpTrapOID.0, no text; and what net-snmp reads of one with texts.
TEST(SNMPTrapExBytes, EncodesTheTwoStandardBindingsExactly) {
  const unsigned char expected[] = {
      0x30, 0x42, 0x02, 0x01, 0x01, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA7, 0x35, 0x02, 0x01,
      0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x2A, 0x30, 0x0D, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02,
      0x01, 0x01, 0x03, 0x00, 0x43, 0x01, 0x00, 0x30, 0x19, 0x06, 0x0A, 0x2B, 0x06, 0x01, 0x06, 0x03, 0x01,
      0x01, 0x04, 0x01, 0x00, 0x06, 0x0B, 0x2B, 0x06, 0x01, 0x04, 0x01, 0xAE, 0x2B, 0x81, 0x0D, 0x00, 0x05};
  EXPECT_EQ(EncodeTrapV2(".1.3.6.1.4.1.5931", "141.0.5", "public", "", 0),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));

  const std::string longText(300, 'L');
  orvtest::NetSnmpMessage m;
  ASSERT_TRUE(orvtest::NetSnmpParse(
      EncodeTrapV2(".1.3.6.1.4.1.5931", "141.0.5", "ops", ("disk full\n" + longText).c_str(), 0x89ABCDEFu), &m));
  EXPECT_EQ(m.version, SNMP_VERSION_2c);
  EXPECT_EQ(m.community, "ops");
  EXPECT_EQ(m.command, SNMP_MSG_TRAP2);
  EXPECT_EQ(m.requestId, 0);
  ASSERT_EQ(m.bindings.size(), 4u);
  EXPECT_EQ(m.bindings[0].name, "1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(m.bindings[0].text, std::to_string(0x89ABCDEFul));
  EXPECT_EQ(m.bindings[1].text, "1.3.6.1.4.1.5931.141.0.5");
  EXPECT_EQ(m.bindings[2].text, "disk full");
  EXPECT_EQ(m.bindings[3].text, longText);
  EXPECT_EQ(EncodeTrapV2(".1.3.6.1.4.1.5931", "141.x", "ops", "t", 0), "");
}

}  // namespace
