// The library's own SNMPv3 engine: the engine ID setting's format, and the engine made
// once and kept in the registry, one per host boot whatever the processes (this test runs
// itself as those processes, in turn and together, and reads the traps they send).
#include "source/notify/snmp/SnmpLocalEngine.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "orvnotify/orvnotify_snmp.h"
#include "source/platform/Registry.hpp"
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
  if (to == nullptr) GTEST_SKIP() << "runs inside the engine tests that start it";
  ORV_SnmpUser user{"ops", ORV_SNMP_AUTH_SHA, "authpassword1", ORV_SNMP_PRIV_AES128, "privpassword1"};
  ASSERT_EQ(SendSNMPTrapV3(to, &user, nullptr, "141.0.1", "restart"), 0);
  ASSERT_EQ(SendSNMPTrapV3(to, &user, nullptr, "141.0.1", "again"), 0);
}

std::vector<snmpv3::IncomingMessage> RunChildren(const std::string& registry, orvtest::UdpReceiver& receiver,
                                                 int children) {
  std::string one = "env -u ORVNOTIFY_SNMP_ENGINE_ID ORVNOTIFY_REGISTRY_DIR=" + registry +
                    " ORV_TEST_TRAP_TO=127.0.0.1:" + std::to_string(receiver.Port()) + " /proc/" +
                    std::to_string(::getpid()) + "/exe --gtest_filter=SnmpLocalEngineChild.* >/dev/null";
  std::string command;
  for (int i = 0; i < children; ++i) command += one + " & ";
  command += "wait";
  std::vector<snmpv3::IncomingMessage> traps;
  EXPECT_EQ(orvtest::RunCommand(command), 0);
  for (int i = 0; i < 2 * children; ++i) {
    std::string d = receiver.Receive(3000);
    snmpv3::IncomingMessage m;
    EXPECT_TRUE(snmpv3::ParseMessage(reinterpret_cast<const uint8_t*>(d.data()), d.size(), &m)) << i;
    traps.push_back(m);
  }
  return traps;
}

// Every process of one host boot is the one engine: the same ID, the same boots, a time
// that only grows; the first start after a reboot raises the boots.
TEST(SnmpLocalEngine, OneEnginePerHostBoot) {
  orvtest::TempDir registry;
  orvtest::UdpReceiver receiver;
  std::vector<snmpv3::IncomingMessage> traps = RunChildren(registry.Path(), receiver, 1);
  for (const auto& m : RunChildren(registry.Path(), receiver, 1)) traps.push_back(m);
  ASSERT_EQ(traps.size(), 4u);
  // Made once: 80 00 17 2B 05 and eight random bytes, the same after the restart.
  EXPECT_EQ(traps[0].engineId.size(), 13u);
  EXPECT_EQ(snmpv3::EngineIdHex(traps[0].engineId).substr(0, 10), "8000172b05");
  for (const auto& m : traps) {
    EXPECT_EQ(m.engineId, traps[0].engineId);
    EXPECT_EQ(m.boots, 1);  // the second process is no new engine start
  }
  EXPECT_LE(traps[0].time, 2);
  EXPECT_GE(traps[2].time, traps[0].time);
  EXPECT_NE(orvtest::ReadFile(registry.Path() + "/SOFTWARE/ORVNotify/SNMP/.values").find("EngineID"),
            std::string::npos);

  // Another boot of the host (as the registry records it): the boots go up, the time restarts.
  ::setenv("ORVNOTIFY_REGISTRY_DIR", registry.Path().c_str(), 1);
  {
    CRegistry key(("SOFTWARE\\ORVNotify\\SNMP\\Engines\\" + snmpv3::EngineIdHex(traps[0].engineId)).c_str());
    ASSERT_TRUE(key.WriteString("BootId", "an earlier boot"));
  }
  ::unsetenv("ORVNOTIFY_REGISTRY_DIR");
  for (const auto& m : RunChildren(registry.Path(), receiver, 1)) {
    EXPECT_EQ(m.engineId, traps[0].engineId);
    EXPECT_EQ(m.boots, 2);
    EXPECT_LE(m.time, 2);
  }
}

// Processes that start together agree on the engine they are: one ID, one boots.
TEST(SnmpLocalEngine, ProcessesStartingTogetherAreOneEngine) {
  orvtest::TempDir registry;
  orvtest::UdpReceiver receiver;
  std::vector<snmpv3::IncomingMessage> traps = RunChildren(registry.Path(), receiver, 4);
  ASSERT_EQ(traps.size(), 8u);
  for (const auto& m : traps) {
    EXPECT_EQ(m.engineId, traps[0].engineId);
    EXPECT_EQ(m.boots, 1);
  }
}

TEST(SnmpLocalEngine, EngineIdSettingsRefusedEachWithItsOwnCode) {
  orvtest::TempDir registry;
  ::setenv("ORVNOTIFY_REGISTRY_DIR", registry.Path().c_str(), 1);
  struct Case {
    const char* setting;
    int error;
  };
  for (const Case& c : {Case{"8000172b05zz", ORV_SNMP_BAD_ENGINE_ID}, Case{"01020304", ORV_SNMP_BAD_ENGINE_ID},
                        Case{"0000000000", ORV_SNMP_ZERO_ENGINE_ID}, Case{"0x" "00000000000000000000", ORV_SNMP_ZERO_ENGINE_ID},
                        Case{"8000172b0501", 0}}) {
    ::setenv("ORVNOTIFY_SNMP_ENGINE_ID", c.setting, 1);
    snmpv3::LocalEngine engine = snmpv3::StartLocalEngine();
    EXPECT_EQ(engine.ok, c.error == 0) << c.setting;
    EXPECT_EQ(engine.error, c.error) << c.setting;
  }
  ::unsetenv("ORVNOTIFY_SNMP_ENGINE_ID");
  ::unsetenv("ORVNOTIFY_REGISTRY_DIR");
}

}  // namespace
