// Version exports and the SMS stubs.
#include <gtest/gtest.h>

#include <cstring>

#include "orvnotify/orvnotify.h"

// Checks that the version exports agree with the header's macros and accept null for either
// output, and that the SMS calls return one fixed code with its own text.
TEST(Version, FullVersionAndNumbers) {
  EXPECT_STREQ(GetORVNotifyFullVersion(), ORVNOTIFY_VERSION_FULL);
  unsigned short major = 7, minor = 7;
  GetORVNotifyVersion(nullptr, &minor);
  EXPECT_EQ(minor, ORVNOTIFY_VERSION_MINOR);
  GetORVNotifyVersion(&major, nullptr);
  EXPECT_EQ(major, ORVNOTIFY_VERSION_MAJOR);
  GetORVNotifyVersion(nullptr, nullptr);
}

TEST(Sms, EveryExportIsNotSupported) {
  const int code = -8009999;
  int x = 0;
  EXPECT_EQ(SMSGetServerCount(&x, &x, &x), code);
  EXPECT_EQ(SMSGetServerInfo(&x, &x, &x, &x), code);
  EXPECT_EQ(SMSGetServerInfoByID(&x, &x, &x), code);
  EXPECT_EQ(SMSOpenServer(&x, &x, &x, &x, &x, &x, &x), code);
  EXPECT_EQ(SMSCloseServer(&x), code);
  EXPECT_EQ(SMSNotify(&x, &x, &x, &x, &x, &x, &x), code);
  EXPECT_EQ(SMSDownLoadINIFile(&x, &x, &x, &x, &x, &x, &x, &x, &x), code);
  EXPECT_EQ(SMSCompareINIFile(&x, &x), code);
  EXPECT_EQ(SMSUpdateINIFile(&x, &x), code);
  // Each pointer passed above led to this one variable, so a nonzero value stored through any of
  // them would show here.
  EXPECT_EQ(x, 0);
  EXPECT_STREQ(ORVNotifyResultText(code), "SMS is not supported");
}
