// OAUTHBEARER and XOAUTH2 messages against RFC 7628's examples, the EHLO offer and the
// error challenge.
#include "source/notify/mail/SMTPOAuth.hpp"

#include <gtest/gtest.h>

#include "source/util/text/Base64.hpp"

namespace {

TEST(SMTPOAuth, OAuthBearerAsRfc7628Examples) {
  // RFC 7628 4.1 (successful bearer token exchange), the client's initial response.
  const std::string token = "vF9dft4qmTc2Nvb3RlckBhbHRhdmlzdGEuY29tCg==";
  EXPECT_EQ(smtp_oauth::OAuthBearerMessage("user@example.com", token, "server.example.com", 143),
            "n,a=user@example.com,\x01host=server.example.com\x01port=143\x01"
            "auth=Bearer vF9dft4qmTc2Nvb3RlckBhbHRhdmlzdGEuY29tCg==\x01\x01");
  EXPECT_EQ(Base64Of(smtp_oauth::OAuthBearerMessage("user@example.com", token, "server.example.com", 143)),
            "bixhPXVzZXJAZXhhbXBsZS5jb20sAWhvc3Q9c2VydmVyLmV4YW1wbGUuY29tAXBvcnQ9MTQzAWF1dGg9QmVhcmVyIHZGOWRmdDRxbVRjMk52"
            "YjNSbGNrQmhiSFJoZG1semRHRXVZMjl0Q2c9PQEB");
  // RFC 7628 4.3 (SMTP, port 587).
  EXPECT_EQ(Base64Of(smtp_oauth::OAuthBearerMessage("user@example.com", token, "server.example.com", 587)),
            "bixhPXVzZXJAZXhhbXBsZS5jb20sAWhvc3Q9c2VydmVyLmV4YW1wbGUuY29tAXBvcnQ9NTg3AWF1dGg9QmVhcmVyIHZGOWRmdDRxbVRjMk52"
            "YjNSbGNrQmhiSFJoZG1semRHRXVZMjl0Q2c9PQEB");
  // Without host and port, as this client sends it.
  EXPECT_EQ(smtp_oauth::OAuthBearerMessage("user@example.com", "tok"), "n,a=user@example.com,\x01" "auth=Bearer tok\x01\x01");
  // RFC 5801 4: "," and "=" in the authorization identity are escaped.
  EXPECT_EQ(smtp_oauth::OAuthBearerMessage("a,b=c", "t"), "n,a=a=2Cb=3Dc,\x01" "auth=Bearer t\x01\x01");
}

TEST(SMTPOAuth, XOAuth2) {
  EXPECT_EQ(smtp_oauth::XOAuth2Message("someuser@example.com", "ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg"),
            "user=someuser@example.com\x01" "auth=Bearer ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg\x01\x01");
  EXPECT_EQ(Base64Of(smtp_oauth::XOAuth2Message("someuser@example.com", "ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg")),
            "dXNlcj1zb21ldXNlckBleGFtcGxlLmNvbQFhdXRoPUJlYXJlciB5YTI5LnZGOWRmdDRxbVRjMk52YjNSbGNrQmhkSFJoZG1semRHRXVZMjl0Q2cBAQ==");
}

TEST(SMTPOAuth, ErrorChallenge) {
  // RFC 7628 4.3: the server's error challenge, and the client's ^A answer.
  EXPECT_EQ(smtp_oauth::ErrorChallengeText("eyJzdGF0dXMiOiJpbnZhbGlkX3Rva2VuIiwic2NoZW1lcyI6ImJlYXJlciBtYWMiLCJzY29wZSI6Imh0dHBz"
                                           "Oi8vbWFpbC5leGFtcGxlLmNvbS8ifQ=="),
            "status=invalid_token scope=https://mail.example.com/");
  EXPECT_EQ(smtp_oauth::ErrorChallengeAnswer(true), "\x01");
  EXPECT_EQ(Base64Of(smtp_oauth::ErrorChallengeAnswer(true)), "AQ==");
  EXPECT_EQ(smtp_oauth::ErrorChallengeAnswer(false), "");
  EXPECT_EQ(smtp_oauth::ErrorChallengeText(""), "");
  EXPECT_EQ(smtp_oauth::ErrorChallengeText(Base64Of("not json")), "");
}

TEST(SMTPOAuth, Offers) {
  struct Case {
    const char* reply;
    const char* mechanism;
    bool offered;
  };
  const Case cases[] = {
      {"250-mail.example\r\n250-AUTH PLAIN XOAUTH2 OAUTHBEARER\r\n250 8BITMIME\r\n", "XOAUTH2", true},
      {"250-mail.example\r\n250-AUTH PLAIN XOAUTH2 OAUTHBEARER\r\n250 8BITMIME\r\n", "OAUTHBEARER", true},
      {"250-mail.example\r\n250 AUTH LOGIN XOAUTH2\r\n", "oauthbearer", false},
      {"250-mail.example\r\n250 AUTH=LOGIN xoauth2\r\n", "XOAUTH2", true},
      // A word that only contains the name is not the mechanism.
      {"250-mail.example\r\n250 AUTH XOAUTH2-PLUS\r\n", "XOAUTH2", false},
      {"250-mail.example XOAUTH2\r\n250 8BITMIME\r\n", "XOAUTH2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(smtp_oauth::Offers(c.reply, c.mechanism), c.offered) << c.reply << c.mechanism;
}

}  // namespace
