// Destinations of SNMPv3 traps and informs: host, host:port, IPv6 with and without
// brackets, and the default port from the setting.
#include "source/notify/snmp/SnmpDestination.hpp"

#include <gtest/gtest.h>

#include "support/UdpReceiver.hpp"

namespace {

// An unbracketed text with several colons is taken whole as an IPv6 host: fe80::1:2 does not mean
// port 2. A port after such an address needs brackets, as in [::1]:163. Ports run from 1 to 65535,
// and a colon with nothing after it is refused.
TEST(SnmpDestination, Forms) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    unsigned short port;
  };
  // Differs from the standard trap port 162, so a result of 10162 must come from the setting.
  orvtest::TrapPortOverride defaultPort(10162);
  const Case cases[] = {
      {"192.0.2.1", true, "192.0.2.1", 10162},  {"192.0.2.1:1162", true, "192.0.2.1", 1162},
      {"trap.example:65535", true, "trap.example", 65535},
      {"::1", true, "::1", 10162},              {"fe80::1:2", true, "fe80::1:2", 10162},
      {"[::1]", true, "::1", 10162},            {"[::1]:163", true, "::1", 163},
      {"host:0", false, "", 0},                 {"host:65536", false, "", 0},
      {"host:", false, "", 0},                  {":162", false, "", 0},
      {"[::1", false, "", 0},                   {"[]:162", false, "", 0},
      {"[::1]x", false, "", 0},                 {"host:16a", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    snmp::Destination d;
    ASSERT_EQ(snmp::ParseDestination(c.text, &d), c.ok) << c.text;
    // After a refusal the contents of d are not checked, so callers should not rely on them.
    if (!c.ok) continue;
    EXPECT_EQ(d.host, c.host) << c.text;
    EXPECT_EQ(d.port, c.port) << c.text;
  }
  snmp::Destination d;
  EXPECT_FALSE(snmp::ParseDestination(nullptr, &d));
}

}  // namespace
