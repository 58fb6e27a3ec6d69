// The local host's answer shared by the trap and mail senders: the resolver's, kept a while.
#include "source/util/net/LocalHostCache.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "source/util/net/LocalHost.hpp"

TEST(LocalHostCache, HoldsTheResolversAnswer) {
  std::string canonical, text;
  unsigned char ipv4[4] = {0, 0, 0, 0};
  if (!ResolveLocalHost(&canonical, &text, ipv4)) GTEST_SKIP() << "this host's name does not resolve here";
  for (int round = 0; round < 2; ++round) {  // fetched, then from the cache
    LocalHostAnswer cached;
    ASSERT_TRUE(CachedLocalHost(&cached));
    EXPECT_EQ(cached.canonicalName, canonical);
    EXPECT_EQ(cached.text, text);
    EXPECT_EQ(std::memcmp(cached.ipv4, ipv4, 4), 0);
    EXPECT_EQ(cached.hasIpv4, ipv4[0] != 0 || ipv4[1] != 0 || ipv4[2] != 0 || ipv4[3] != 0);
  }
  ForgetLocalHost();
  LocalHostAnswer again;
  ASSERT_TRUE(CachedLocalHost(&again));
  EXPECT_EQ(again.text, text);
}
