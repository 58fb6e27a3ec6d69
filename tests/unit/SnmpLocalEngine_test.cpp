// The library's own SNMPv3 engine: the engine ID setting's format, and the engine made
// once and kept in the registry, whose boots grow by one with each start of the host
// program (this test runs itself twice as that program and reads the traps it sends).
#include "source/notify/snmp/SnmpLocalEngine.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SnmpV3Message.hpp"
#include "support/TestEnv.hpp"
#include "support/UdpReceiver.hpp"

namespace {

TEST(SnmpLocalEngine, EngineIdSetting) {
  struct Case {
    const char* text;
    bool ok;
    size_t bytes;
  };
  const Case cases[] = {
      {"8000172b05a1b2c3d4e5f60718", true, 13}, {"0x8000172B0501", true, 6}, {"0102030405", true, 5},
      {"01020304", false, 0},                   {"8000172b05a", false, 0},   {"8000172b05zz", false, 0},
      {"", false, 0},                           {"0x", false, 0},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", true, 32},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", false, 0},
  };
  for (const Case& c : cases) {
    std::string id;
    EXPECT_EQ(snmpv3::ParseEngineId(c.text, &id), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(id.size(), c.bytes) << c.text;
    }
  }
  std::string id;
  ASSERT_TRUE(snmpv3::ParseEngineId("8000172b05a1b2c3d4e5f60718", &id));
  EXPECT_EQ(snmpv3::EngineIdHex(id), "8000172b05a1b2c3d4e5f60718");
}

// Run as the host program by BootsSurviveARestart: one v3 trap to ORV_TEST_TRAP_TO.
TEST(SnmpLocalEngineChild, SendOneTrap) {
  const char* to = std::getenv("ORV_TEST_TRAP_TO");
  if (to == nullptr) GTEST_SKIP() << "runs inside BootsSurviveARestart";
  ORV_SnmpUser user{"ops", ORV_SNMP_AUTH_SHA, "authpassword1", ORV_SNMP_PRIV_AES128, "privpassword1"};
  ASSERT_EQ(SendSNMPTrapV3(to, &user, nullptr, "141.0.1", "restart"), 0);
  ASSERT_EQ(SendSNMPTrapV3(to, &user, nullptr, "141.0.1", "again"), 0);
}

TEST(SnmpLocalEngine, BootsSurviveARestart) {
  orvtest::TempDir registry;
  orvtest::UdpReceiver receiver;
  std::string command = "env -u ORVNOTIFY_SNMP_ENGINE_ID ORVNOTIFY_REGISTRY_DIR=" + registry.Path() +
                        " ORV_TEST_TRAP_TO=127.0.0.1:" + std::to_string(receiver.Port()) +
                        " /proc/" + std::to_string(::getpid()) + "/exe --gtest_filter=SnmpLocalEngineChild.* >/dev/null";
  std::vector<snmpv3::IncomingMessage> traps;
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(orvtest::RunCommand(command), 0);
    for (int i = 0; i < 2; ++i) {
      std::string d = receiver.Receive(3000);
      snmpv3::IncomingMessage m;
      ASSERT_TRUE(snmpv3::ParseMessage(reinterpret_cast<const uint8_t*>(d.data()), d.size(), &m));
      traps.push_back(m);
    }
  }
  ASSERT_EQ(traps.size(), 4u);
  // Made once: 80 00 17 2B 05 and eight random bytes, the same after the restart.
  EXPECT_EQ(traps[0].engineId.size(), 13u);
  EXPECT_EQ(snmpv3::EngineIdHex(traps[0].engineId).substr(0, 10), "8000172b05");
  EXPECT_EQ(traps[2].engineId, traps[0].engineId);
  EXPECT_EQ(traps[0].boots, 1);
  EXPECT_EQ(traps[1].boots, 1);  // one start, however many traps
  EXPECT_EQ(traps[2].boots, 2);
  EXPECT_EQ(traps[3].boots, 2);
  EXPECT_LE(traps[0].time, 2);
  EXPECT_NE(orvtest::ReadFile(registry.Path() + "/SOFTWARE/ORVNotify/SNMP/.values").find("EngineID"),
            std::string::npos);
}

}  // namespace
