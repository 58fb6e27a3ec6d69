// Connections resolve their endpoint before the socket is made: a login server and a
// BOS server whose names resolve to ::1 only are reached, though a socket made without
// an address would be IPv4.
#include <gtest/gtest.h>

#include <string>

#include "orvnotify/orvnotify.h"
#include "support/IMPeek.hpp"
#include "support/PrivateHosts.hpp"
#include "tools/peers/OscarNetwork.hpp"

namespace {

using orvtest::OscarNetwork;

TEST(IMSenderAddress, NamesThatResolveToIPv6) {
  std::string why;
  ASSERT_TRUE(orvtest::UsePrivateHosts("::1 oscar6.test\n::1 bos6.test\n", &why)) << why;
  orvtest::InstantPauses::Install();
  OscarNetwork net("::1", "bos6.test");
  net.SetBuddies({"bob"});
  EXPECT_EQ(SendInstantMessageEx(IM_ICQ, "12345678", "secret", "bob", "over IPv6", PROXY_NONE, nullptr, 0, nullptr,
                                 nullptr, MUL_US_ASCII, 0, 5, "oscar6.test", net.LoginPort()),
            0);
  EXPECT_EQ(net.Connections(OscarNetwork::kLogin), 1);
  EXPECT_EQ(net.Connections(OscarNetwork::kBos), 1);
  ASSERT_EQ(net.Messages().size(), 1u);
  EXPECT_EQ(net.Messages()[0].text, "over IPv6");
  orvtest::InstantPauses::Uninstall();
}

}  // namespace
