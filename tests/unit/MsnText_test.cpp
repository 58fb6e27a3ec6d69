/*
 * Checks the fixed text pieces of the protocol: the answer to a server challenge, the two
 * escapings and the message header.
 */
#include "source/notify/im/msn/MsnText.hpp"

#include <gtest/gtest.h>

namespace {

TEST(MsnText, ChallengeAnswerKnownValue) {
  EXPECT_EQ(msn::ChallengeAnswer("29409134351025259292", "Q1S2U5U4C3J0E4M6"),
            "d0c1178c689350104350d99f8c36ed9c");
}

// The charset form keeps the space and the hyphen, the font form escapes both; controls and
// non-ASCII bytes are escaped one by one in either.
TEST(MsnText, EscapesKeepWhatEachFieldAllows) {
  struct Case {
    const char* text;
    const char* charset;
    const char* font;
  } cases[] = {
      {"UTF-8", "UTF-8", "UTF%2D8"},
      {"Microsoft Sans Serif", "Microsoft Sans Serif", "Microsoft%20Sans%20Serif"},
      {"a\tb\xC3\xBC", "a%09b%C3%BC", "a%09b%C3%BC"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(msn::EscapeCharset(c.text), c.charset) << c.text;
    EXPECT_EQ(msn::EscapeFont(c.text), c.font) << c.text;
  }
}

TEST(MsnText, MessageHeaderIsTheFixedBytes) {
  const std::string expected =
      "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
      "X-MMS-IM-Format: FN=Microsoft%20Sans%20Serif; EF=; CO=0; CS=0; PF=2\r\n\r\n";
  EXPECT_EQ(msn::MessageHeader(), expected);
  // The MSG length is this size plus the text's bytes.
  EXPECT_EQ(msn::MessageHeader().size(), 131u);
}

}  // namespace
