// ORVNotifyResultText explains every code: listed ones, socket codes added to a family
// base, the shared reason pattern, and nonsense.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/orvnotify.h"

namespace {

struct Case {
  int code;
  const char* contains;
};

TEST(ResultText, ExplainsCodesByTheirParts) {
  const Case cases[] = {
      {0, "success"},
      {-4000031, "in time"},
      {-5000028, "sending or receiving"},
      {-9000006, "resolved"},
      {-4000034, "authentication method"},
      {-8009999, "not supported"},
      {-8200404, "HTTP"},
      {-2000001, "unknown"},
      {-12345, "unknown"},
      {INT_MIN, "unknown"},
  };
  for (const Case& c : cases) {
    std::string text = ORVNotifyResultText(c.code);
    EXPECT_NE(text.find(c.contains), std::string::npos) << c.code << ": " << text;
  }
}

TEST(Version, ExportsAnswer) {
  unsigned short minor = 0;
  GetORVNotifyVersion(nullptr, &minor);
  EXPECT_EQ(minor, ORVNOTIFY_VERSION_MINOR);
  EXPECT_STREQ(GetORVNotifyFullVersion(), ORVNOTIFY_VERSION_FULL);
}

}  // namespace
