// The local address shared by the trap senders: the resolver's answer, kept for a while.
#include "source/util/net/LocalAddressCache.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "source/util/net/LocalHost.hpp"

TEST(LocalAddressCache, HoldsTheResolversAnswer) {
  std::string text;
  unsigned char ipv4[4] = {0, 0, 0, 0};
  if (!ResolveLocalHost(nullptr, &text, ipv4)) GTEST_SKIP() << "this host's name does not resolve here";
  for (int round = 0; round < 2; ++round) {  // fetched, then from the cache
    LocalAddress cached;
    ASSERT_TRUE(CachedLocalAddress(&cached));
    EXPECT_EQ(cached.text, text);
    EXPECT_EQ(std::memcmp(cached.ipv4, ipv4, 4), 0);
    EXPECT_EQ(cached.hasIpv4, ipv4[0] != 0 || ipv4[1] != 0 || ipv4[2] != 0 || ipv4[3] != 0);
  }
  ForgetLocalAddress();
  LocalAddress again;
  ASSERT_TRUE(CachedLocalAddress(&again));
  EXPECT_EQ(again.text, text);
}
