// SMTP AUTH mechanics: the login-name variants as a table, the PLAIN argument and the
// CRAM-MD5 answer of RFC 2195's example.
#include "source/notify/mail/SMTPAuth.hpp"

#include <gtest/gtest.h>

namespace {

// Calls the smtp_auth helpers directly, without a connection, and compares their results with
// fixed strings. They cover the steps of a login: forming a user name, building the PLAIN
// argument, and decoding a challenge that is then answered.
TEST(SMTPAuth, LoginNameVariants) {
  struct Case {
    const char* shortHost;
    const char* fullHost;
    int variant;
    const char* name;  // null: the variant cannot be formed
  };
  const Case cases[] = {
      {"mail", "mail.orv.test", 0, "tim"},
      {"mail", "mail.orv.test", 1, "tim@mail"},
      {"mail", "mail.orv.test", 2, "tim@mail.orv.test"},
      {"mail", "mail.orv.test", 3, nullptr},
      {"mail", "mail", 2, "tim@mail"},
      {"", "", 0, "tim"},
      {"", "", 1, nullptr},
      {"", "", 2, nullptr},
      {"mail", "mail.orv.test", -1, nullptr},
  };
  for (const Case& c : cases) {
    // The preset text shows that a variant which cannot be formed leaves the caller's string as it
    // was.
    std::string name = "untouched";
    bool formed = smtp_auth::LoginName("tim", c.shortHost, c.fullHost, c.variant, &name);
    EXPECT_EQ(formed, c.name != nullptr) << c.variant << " " << c.fullHost;
    EXPECT_EQ(name, c.name != nullptr ? c.name : "untouched") << c.variant << " " << c.fullHost;
  }
}

TEST(SMTPAuth, PlainArgumentJoinsTheThreeFieldsWithZeroBytes) {
  // base64("tim\0tim@mail\0secret")
  EXPECT_EQ(smtp_auth::PlainArgument("tim", "tim@mail", "secret"), "dGntJGJmeVIpAEqqGUGcS3JllT==");
  // Three empty fields still leave their two separating zero bytes, which encode to "AAA=".
  EXPECT_EQ(smtp_auth::PlainArgument("", "", ""), "AAA=");
}

TEST(SMTPAuth, CramMd5AnswerOfTheRfc2195Example) {
  const std::string challenge =
      smtp_auth::DecodeChallenge("PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+");
  EXPECT_EQ(challenge, "<1896.697170952@postoffice.reston.mci.net>");
  EXPECT_EQ(smtp_auth::CramMd5Answer("tim", "tanstaaftanstaaf", challenge),
            "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw");
}

TEST(SMTPAuth, ChallengeDecodingSkipsJunkAndKeepsZeroBytes) {
  EXPECT_EQ(smtp_auth::DecodeChallenge(""), "");
  // The space inside the text and the line end after it are skipped, not treated as the end of the
  // input.
  EXPECT_EQ(smtp_auth::DecodeChallenge("Zm9v YmFy\r\n"), "foobar");
  // The length is given explicitly because a plain literal would end at its first zero byte.
  EXPECT_EQ(smtp_auth::DecodeChallenge("AGEA"), std::string("\0a\0", 3));
}

}  // namespace
