// The local host's name and resolver answer, checked against the system's own calls.
#include "source/util/net/LocalHost.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

bool IsNumericAddress(const std::string& text) {
  unsigned char bytes[16];
  // Sixteen bytes hold the larger IPv6 form. inet_pton gives 1 only for a valid numeric address,
  // so a host name fails both calls.
  return inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

TEST(LocalHost, NameIsTheSystemsName) {
  // The zeroed buffer is offered one byte short, so the name stays terminated even if it is cut.
  char name[256] = {0};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(LocalHostName(), name);
}

TEST(LocalHost, ResolverAnswerGivesANumericAddressAndTakesNullPointers) {
  std::string canonical, address;
  if (!ResolveLocalHost(&canonical, &address)) GTEST_SKIP() << "this host's name does not resolve here";
  EXPECT_FALSE(canonical.empty());
  EXPECT_TRUE(IsNumericAddress(address)) << address;
  // Each output is optional, and leaving one out must not change the other.
  EXPECT_TRUE(ResolveLocalHost(nullptr, nullptr));
  std::string again;
  EXPECT_TRUE(ResolveLocalHost(&again, nullptr));
  EXPECT_EQ(again, canonical);
}

}  // namespace
