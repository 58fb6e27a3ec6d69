// The exported CWMSSender and SendWMSMessage: argument checks before any traffic, and
// copies that share one implementation and may all be destroyed.
#include "orvnotify/CWMSSender.hpp"

#include <gtest/gtest.h>

#include <string>

#include "orvnotify/orvnotify.h"

namespace {

TEST(WMSSender, ArgumentsAreCheckedInOrder) {
  struct Case {
    const char* receiver;
    const char* sender;
    const char* text;
    unsigned int length;
  };
  const std::string longText(1601, 'x');
  const std::string longSender(31, 's');
  const Case cases[] = {
      {"127.0.0.1", "me", "hi", 2},       {"LocalHost", "me", "hi", 2},
      {"", "me", "hi", 2},                {"ABCDEFGHIJKLMNOP", "me", "hi", 2},
      {"FILESRV-01", "", "hi", 2},        {"FILESRV-01", longSender.c_str(), "hi", 2},
      {"FILESRV-01", "me", nullptr, 2},   {"FILESRV-01", "me", longText.c_str(), 1601},
      {"192.168.1.300", "me", "hi", 2},   {"FILESRV-01", "me", "hi", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendWMSMessage(c.receiver, c.sender, c.text, c.length), ORV_WMS_INVALID_PARAMETER)
        << (c.receiver ? c.receiver : "null");
    CWMSSender sender;
    EXPECT_EQ(sender.SendMessageA(c.receiver, c.sender, c.text, c.length), ORV_WMS_INVALID_PARAMETER);
  }
  EXPECT_EQ(SendWMSMessage(nullptr, "me", "hi", 2), ORV_WMS_INVALID_PARAMETER);
  EXPECT_STREQ(ORVNotifyResultText(ORV_WMS_REFUSED), "the receiver refused the message (SMB error class)");
}

TEST(WMSSender, CopiesShareTheImplementation) {
  CWMSSender* original = new CWMSSender;
  ASSERT_EQ(original->SetSender("me"), 0);
  CWMSSender copy(*original);
  CWMSSender assigned;
  assigned = copy;
  CWMSSender& same = assigned;
  assigned = same;  // self-assignment through a second name
  delete original;  // the copies keep the shared implementation alive
  // The receiver was never set on any of them: the shared object refuses to send.
  EXPECT_EQ(copy.SendMessageA("hi", 2), ORV_WMS_INVALID_PARAMETER);
  EXPECT_EQ(assigned.SetReceiver("127.0.0.1"), ORV_WMS_INVALID_PARAMETER);
}

}  // namespace
