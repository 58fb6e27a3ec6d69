#include "source/util/oauth/OAuthProviders.hpp"

namespace oauth {
namespace {

const Provider kProviders[] = {
    // Microsoft identity platform, v2.0 endpoints of the "common" tenant; SMTP AUTH needs
    // the Outlook SMTP.Send permission, offline_access brings a refresh token.
    {"microsoft", "https://login.microsoftonline.com/common/oauth2/v2.0/token",
     "https://login.microsoftonline.com/common/oauth2/v2.0/devicecode",
     "https://outlook.office.com/SMTP.Send offline_access", "https://outlook.office365.com/.default"},
    // Google OAuth 2.0: the full mail scope is the one its SMTP server accepts.
    {"google", "https://oauth2.googleapis.com/token", "https://oauth2.googleapis.com/device/code",
     "https://mail.google.com/", ""},
};

}  // namespace

const char* DefaultScope(const Provider& provider, bool withRefreshToken) {
  return withRefreshToken || *provider.appScope == '\0' ? provider.mailScope : provider.appScope;
}

const Provider* FindProvider(const std::string& name) {
  for (const Provider& provider : kProviders)
    if (name == provider.name) return &provider;
  return nullptr;
}

}  // namespace oauth
