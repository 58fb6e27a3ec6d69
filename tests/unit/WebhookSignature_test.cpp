#include "source/util/crypto/WebhookSignature.hpp"

#include <gtest/gtest.h>

namespace {

// The test vector the Standard Webhooks documentation publishes with its libraries.
const char kSecret[] = "whsec_MfKQ9r8GKYqrTwjUPD8ILPZIo2LaLaSw";
const char kId[] = "msg_p5jXN8AQM9LWM0D4loKWxJek";
constexpr long long kTimestamp = 1614265330;
const char kBody[] = "{\"test\": 2432232314}";
const char kSignature[] = "v1,g0hM9SsE+OTPJTGt/tmIKtSyZlE3uFJELVlNIOLJ1OE=";

TEST(WebhookSignature, MatchesThePublishedVector) {
  const std::string key = webhooks::SigningKey(kSecret);
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(webhooks::Signature(key, kId, kTimestamp, kBody), kSignature);
}

TEST(WebhookSignature, EveryPartIsSigned) {
  const std::string key = webhooks::SigningKey(kSecret);
  EXPECT_NE(webhooks::Signature(key, "msg_other", kTimestamp, kBody), kSignature);
  EXPECT_NE(webhooks::Signature(key, kId, kTimestamp + 1, kBody), kSignature);
  EXPECT_NE(webhooks::Signature(key, kId, kTimestamp, "{\"test\": 2432232315}"), kSignature);
}

TEST(WebhookSignature, KeyNeedsThePrefix) {
  EXPECT_EQ(webhooks::SigningKey("MfKQ9r8GKYqrTwjUPD8ILPZIo2LaLaSw"), "");
  EXPECT_EQ(webhooks::SigningKey("whsec_"), "");
}

}  // namespace
