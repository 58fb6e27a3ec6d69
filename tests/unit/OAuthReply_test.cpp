// Token, error and device authorization answers (RFC 6749 5.1, 5.2; RFC 8628 3.2).
#include "source/util/oauth/OAuthReply.hpp"

#include <gtest/gtest.h>

namespace {

TEST(OAuthReply, TokenAnswers) {
  struct Case {
    const char* body;
    bool parsed;
    const char* accessToken;
    long long expiresIn;
    const char* refreshToken;
    const char* error;
  };
  const Case cases[] = {
      // RFC 6749 5.1's example.
      {R"({"access_token":"2YotnFZFEjr1zCsicMWpAA","token_type":"example","expires_in":3600,)"
       R"("refresh_token":"tGzv3JOkF0XG5Qx2TlKWIA","example_parameter":"example_value"})",
       true, "2YotnFZFEjr1zCsicMWpAA", 3600, "tGzv3JOkF0XG5Qx2TlKWIA", ""},
      {R"({"access_token":"a","expires_in":"3599"})", true, "a", 3599, "", ""},
      {R"({"access_token":"a","expires_in":true})", true, "a", -1, "", ""},
      {R"({"access_token":42})", true, "", -1, "", ""},
      {R"({"error":"invalid_grant","error_description":"Token has been revoked"})", true, "", -1, "", "invalid_grant"},
      {R"(["access_token"])", false, "", -1, "", ""},
      {"<html>502</html>", false, "", -1, "", ""},
      {"", false, "", -1, "", ""},
  };
  for (const Case& c : cases) {
    oauth::TokenReply reply;
    ASSERT_EQ(oauth::ParseTokenReply(c.body, &reply), c.parsed) << c.body;
    if (!c.parsed) continue;
    EXPECT_EQ(reply.accessToken, c.accessToken) << c.body;
    EXPECT_EQ(reply.expiresIn, c.expiresIn) << c.body;
    EXPECT_EQ(reply.refreshToken, c.refreshToken) << c.body;
    EXPECT_EQ(reply.error, c.error) << c.body;
  }
}

TEST(OAuthReply, ErrorTextHoldsPrintableTextOnly) {
  oauth::TokenReply reply;
  reply.error = "invalid_client";
  EXPECT_EQ(oauth::ErrorText(reply), "invalid_client");
  reply.errorDescription = "bad\r\nInjected: line";
  EXPECT_EQ(oauth::ErrorText(reply), "invalid_client: bad  Injected: line");
}

TEST(OAuthReply, DeviceAuthorization) {
  // RFC 8628 3.2's example.
  oauth::DeviceAuthorization start;
  ASSERT_TRUE(oauth::ParseDeviceAuthorization(
      R"({"device_code":"GmRhmhcxhwAzkoEqiMEg_DnyEysNkuNhszIySk9eS","user_code":"WDJB-MJHT",)"
      R"("verification_uri":"https://example.com/device",)"
      R"("verification_uri_complete":"https://example.com/device?user_code=WDJB-MJHT",)"
      R"("expires_in":1800,"interval":5})",
      &start));
  EXPECT_EQ(start.userCode, "WDJB-MJHT");
  EXPECT_EQ(start.verificationUri, "https://example.com/device");
  EXPECT_EQ(start.verificationUriComplete, "https://example.com/device?user_code=WDJB-MJHT");
  EXPECT_EQ(start.expiresIn, 1800);
  EXPECT_EQ(start.interval, 5);
  // The older member name.
  ASSERT_TRUE(oauth::ParseDeviceAuthorization(
      R"({"device_code":"d","user_code":"u","verification_url":"https://example.com/d"})", &start));
  EXPECT_EQ(start.verificationUri, "https://example.com/d");
  EXPECT_EQ(start.interval, -1);
  for (const char* incomplete : {R"({"user_code":"u","verification_uri":"v"})",
                                 R"({"device_code":"d","verification_uri":"v"})", R"({"device_code":"d","user_code":"u"})",
                                 "[]"})
    EXPECT_FALSE(oauth::ParseDeviceAuthorization(incomplete, &start)) << incomplete;
}

}  // namespace
