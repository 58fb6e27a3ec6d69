// CSNMPTrap with typed bindings and SendSNMPNotification with the same list send the same
// v1 bindings: the typed ones first, then the object's text lines named by the enterprise.
#include <gtest/gtest.h>

#include <string>

#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "support/UdpReceiver.hpp"

namespace {

const ORV_SnmpVarBind kVars[] = {{"1.3.6.1.4.1.32473.9.1", 'i', "42"}, {"1.3.6.1.4.1.32473.9.2", 'a', "10.1.2.3"}};

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

// The bindings as they must follow each other in the message.
std::string ExpectedBindings(bool withText) {
  std::string name = Bytes({0x06, 0x0a, 0x2b, 0x06, 0x01, 0x04, 0x01, 0x81, 0xfd, 0x59, 0x09});
  std::string out = Bytes({0x30, 0x0f}) + name + Bytes({0x01, 0x02, 0x01, 0x2a}) + Bytes({0x30, 0x12}) + name +
                    Bytes({0x02, 0x40, 0x04, 0x0a, 0x01, 0x02, 0x03});
  if (withText)
    out += Bytes({0x30, 0x11, 0x06, 0x08, 0x2b, 0x06, 0x01, 0x04, 0x01, 0x81, 0xfd, 0x59, 0x04, 0x05}) + "hello";
  return out;
}

TEST(SNMPTrapTypedSend, TheClassAndTheCCallTakeTheSameList) {
  orvtest::UdpReceiver receiver;
  orvtest::TrapPortOverride port(receiver.Port());
  CSNMPTrap trap;
  trap.SetConfig(5, "public");
  trap.InsertOneSentence("hello");
  ASSERT_EQ(trap.SendTrap("127.0.0.1", "1.3.6.1.4.1.32473", 6, kVars, 2), ORV_OK);
  std::string got = receiver.Receive();
  const std::string enterprise = Bytes({0x06, 0x08, 0x2b, 0x06, 0x01, 0x04, 0x01, 0x81, 0xfd, 0x59, 0x40, 0x04});
  EXPECT_NE(got.find(enterprise), std::string::npos);
  EXPECT_NE(got.find(Bytes({0x02, 0x01, 0x06, 0x02, 0x01, 0x05, 0x43})), std::string::npos);  // generic, specific
  ASSERT_GE(got.size(), ExpectedBindings(true).size());
  EXPECT_EQ(got.substr(got.size() - ExpectedBindings(true).size()), ExpectedBindings(true));

  ORV_SnmpNotification n{};
  n.destination = "127.0.0.1";
  n.version = 1;
  n.community = "public";
  n.enterprise = "1.3.6.1.4.1.32473";
  n.genericTrap = 6;
  n.specificTrap = 5;
  n.vars = kVars;
  n.varCount = 2;
  ASSERT_EQ(SendSNMPNotification(&n), ORV_OK);
  got = receiver.Receive();
  EXPECT_EQ(got.substr(got.size() - ExpectedBindings(false).size()), ExpectedBindings(false));

  // A refused binding sends nothing; the text stays for the next send.
  trap.InsertOneSentence("again");
  const ORV_SnmpVarBind bad[] = {{"1.3.6.1", 'u', "-1"}};
  EXPECT_EQ(trap.SendTrap("127.0.0.1", nullptr, 6, bad, 1), ORV_SNMP_BAD_VAR_VALUE);
  EXPECT_EQ(receiver.Receive(200), "");
  EXPECT_EQ(trap.SendTrap("127.0.0.1", nullptr, 7, nullptr, 0), ORV_SNMP_BAD_NOTIFICATION);
  n.version = 4;
  EXPECT_EQ(SendSNMPNotification(&n), ORV_SNMP_BAD_NOTIFICATION);
  n.version = 2;
  n.trapOid = "1.3.x";
  EXPECT_EQ(SendSNMPNotification(&n), ORV_SNMP_BAD_NOTIFICATION);
  EXPECT_EQ(receiver.Receive(200), "");
}

}  // namespace
