// The providers' table: each has its endpoints over https, a user's mail scope, and the
// application's scope for client_credentials where the provider has one.
#include "source/util/oauth/OAuthProviders.hpp"

#include <gtest/gtest.h>

#include <string>

#include "orvnotify/orvnotify_oauth.h"

namespace {

TEST(OAuthProviders, TableAndDefaults) {
  for (const char* name : {"microsoft", "google"}) {
    const oauth::Provider* provider = oauth::FindProvider(name);
    ASSERT_NE(provider, nullptr) << name;
    EXPECT_EQ(std::string(provider->tokenUrl).rfind("https://", 0), 0u);
    EXPECT_EQ(std::string(provider->deviceUrl).rfind("https://", 0), 0u);
    EXPECT_STREQ(oauth::DefaultScope(*provider, true), provider->mailScope);
  }
  EXPECT_STREQ(oauth::DefaultScope(*oauth::FindProvider("microsoft"), false), "https://outlook.office365.com/.default");
  // Without an application scope, the mail scope (the endpoint then says what it refuses).
  EXPECT_STREQ(oauth::DefaultScope(*oauth::FindProvider("google"), false), "https://mail.google.com/");
  EXPECT_EQ(oauth::FindProvider("yahoo"), nullptr);
}

TEST(OAuthProviders, CExport) {
  const char* token = nullptr;
  const char* device = nullptr;
  const char* mail = nullptr;
  const char* app = nullptr;
  ASSERT_EQ(ORVOAuthProvider("microsoft", &token, &device, &mail, &app), 0);
  EXPECT_STREQ(token, "https://login.microsoftonline.com/common/oauth2/v2.0/token");
  EXPECT_STREQ(app, "https://outlook.office365.com/.default");
  EXPECT_EQ(ORVOAuthProvider("other", &token, nullptr, nullptr, nullptr), ORV_MAIL_BAD_ARGUMENT);
  EXPECT_EQ(ORVOAuthProvider(nullptr, nullptr, nullptr, nullptr, nullptr), ORV_MAIL_BAD_ARGUMENT);
}

}  // namespace
