// Server names of a remote source, and what a connection tells of a server that is not
// there (the real receivers are in integration/EventSyslogNet_test.cpp).
#include "source/notify/eventlog/SyslogConnection.hpp"

#include <gtest/gtest.h>

#include "orvnotify/orvnotify_event.h"

namespace {

using namespace eventlog;

TEST(SyslogConnection, ServerNamesParse) {
  struct {
    const char* text;
    bool ok;
    const char* host;
    unsigned short port;
  } cases[] = {{"host", true, "host", 0},          {"host:601", true, "host", 601},
               {"\\\\host", true, "host", 0},     {"[::1]:6514", true, "::1", 6514},
               {"[::1]", true, "::1", 0},         {"::1", true, "::1", 0},
               {"fe80::1:2", true, "fe80::1:2", 0}, {"host:", false, "", 0},
               {"host:0", false, "", 0},          {"host:65536", false, "", 0},
               {"host:x", false, "", 0},          {"[::1", false, "", 0},
               {"[::1]x", false, "", 0},          {"", false, "", 0},
               {":514", false, "", 0}};
  for (const auto& c : cases) {
    SyslogServer server;
    EXPECT_EQ(ParseSyslogServer(c.text, &server), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(server.host, c.host) << c.text;
    EXPECT_EQ(server.port, c.port) << c.text;
  }
}

TEST(SyslogConnection, AClosedPortAndAnUnknownNameHaveTheirCodes) {
  SyslogConnection refused({"127.0.0.1", 1}, SyslogTransport::kTcp, 2000);
  EXPECT_EQ(refused.Open(), ORV_EVENT_CONNECT_FAILED);
  SyslogConnection tls({"127.0.0.1", 1}, SyslogTransport::kTls, 2000);
  EXPECT_EQ(tls.Open(), ORV_EVENT_CONNECT_FAILED);
  SyslogConnection unknown({"no-such-host.invalid", 0}, SyslogTransport::kUdp, 2000);
  EXPECT_EQ(unknown.Open(), ORV_EVENT_UNRESOLVED);
  // A datagram to a closed UDP port on this machine is refused at once (ICMP).
  SyslogConnection udp({"127.0.0.1", 1}, SyslogTransport::kUdp, 2000);
  EXPECT_EQ(udp.Open(), ORV_OK);
  EXPECT_EQ(udp.Send("<13>1 - - - - - - x"), ORV_EVENT_CONNECT_FAILED);
}

}  // namespace
