// Demo step "icq": the scripted OSCAR network (login server and BOS server) on
// 127.0.0.1 inside this process, one ICQ message sent to it through
// SendInstantMessageEx, and the message the BOS server received.
#include <cstdio>

#include "DemoSupport.hpp"
#include "tools/peers/OscarNetwork.hpp"
#include "orvnotify/orvnotify.h"

namespace {

using orvtest::OscarNetwork;

int RunIMDemo() {
  OscarNetwork net;
  net.SetBuddies({"87654321"});
  std::printf("receiver: OSCAR login server 127.0.0.1 tcp %u, BOS server tcp %u\n", net.LoginPort(), net.BosPort());
  const char text[] = "disk /var at 91% on db1";
  int rc = SendInstantMessageEx(IM_ICQ, "12345678", "demo-password", "87654321", text, PROXY_NONE, nullptr, 0,
                                nullptr, nullptr, MUL_US_ASCII, 0, 10, "127.0.0.1", net.LoginPort());
  std::printf("SendInstantMessageEx: %d (%s)\n", rc, ORVNotifyResultText(rc));
  std::printf("frames: %zu at the login server, %zu at the BOS server\n", net.Received(OscarNetwork::kLogin).size(),
              net.Received(OscarNetwork::kBos).size());
  for (const OscarNetwork::Message& m : net.Messages())
    std::printf("BOS server got a message for %s: \"%s\"\n", m.to.c_str(), m.text.c_str());
  return rc == 0 ? 0 : 1;
}

const demo::DemoRegistration kDemo({"icq", RunIMDemo});

}  // namespace
