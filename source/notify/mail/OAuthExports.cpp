// The C exports of OAuth2 beside the mail calls: the device authorization grant (RFC 8628)
// that gets the refresh token the mail grants then use (it waits between polls on the
// calling thread), and the providers' endpoints.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "frame/ExportEdge.hpp"
#include "orvnotify/orvnotify_oauth.h"
#include "source/util/oauth/OAuthDeviceLogin.hpp"
#include "source/util/oauth/OAuthPrivateFile.hpp"
#include "source/util/oauth/OAuthProviders.hpp"

namespace {

std::string Copy(const char* text) { return text != nullptr ? text : ""; }

void CopyText(const std::string& text, char* buffer, unsigned size) {
  if (buffer == nullptr || size <= 1) return;
  std::strncpy(buffer, text.c_str(), size - 1);
  buffer[size - 1] = '\0';
}

int MailCode(oauth::Status status) {
  switch (status) {
    case oauth::Status::kOk: return 0;
    case oauth::Status::kUnreachable: return ORV_MAIL_TOKEN_UNREACHABLE;
    case oauth::Status::kTimeout: return ORV_MAIL_TIMEOUT;
    case oauth::Status::kTlsFailed: return ORV_MAIL_TLS_FAILED;
    case oauth::Status::kFileFailed: return ORV_MAIL_FILE_FAILED;
    case oauth::Status::kBadArgument: return ORV_MAIL_BAD_ARGUMENT;
    default: return ORV_MAIL_TOKEN_REFUSED;
  }
}

}  // namespace

extern "C" ORVNOTIFY_API int OAuthDeviceLogin(const char* deviceUrl, const char* tokenUrl, const char* clientId,
                                              const char* scope, const char* refreshTokenFile,
                                              const ORV_OAuthToken* proxyAndSecret, ORV_OAuthPrompt prompt,
                                              void* context, int timeoutMs, char* errorBuffer,
                                              unsigned errorBufferSize) {
  return ExportEdge(ORV_MAIL_NO_MEMORY, [&] {
    oauth::DeviceLogin login;
    login.deviceUrl = Copy(deviceUrl);
    login.client.tokenUrl = Copy(tokenUrl);
    login.client.clientId = Copy(clientId);
    login.client.scope = Copy(scope);
    login.refreshTokenFile = Copy(refreshTokenFile);
    if (timeoutMs > 0) login.client.timeoutMs = timeoutMs;
    if (proxyAndSecret != nullptr) {
      login.client.proxy =
          net::ProxySettings::Of(proxyAndSecret->proxyType, Copy(proxyAndSecret->proxyHost), proxyAndSecret->proxyPort,
                                 Copy(proxyAndSecret->proxyUser), Copy(proxyAndSecret->proxyPassword));
      const std::string secretFile = Copy(proxyAndSecret->clientSecretFile);
      if (!secretFile.empty() && !oauth::ReadFirstLine(secretFile, &login.client.clientSecret)) {
        CopyText("cannot read the client secret file " + secretFile, errorBuffer, errorBufferSize);
        return static_cast<int>(ORV_MAIL_FILE_FAILED);
      }
    }
    oauth::DeviceCallbacks callbacks;
    callbacks.prompt = [&](const oauth::DeviceAuthorization& start) {
      if (prompt != nullptr)
        prompt(context, start.verificationUri.c_str(), start.userCode.c_str(), start.verificationUriComplete.c_str());
    };
    callbacks.wait = [](int seconds) {
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      return true;
    };
    oauth::Failure failure;
    const oauth::Status status = oauth::RunDeviceLogin(login, callbacks, &failure);
    if (status != oauth::Status::kOk) CopyText(failure.text, errorBuffer, errorBufferSize);
    return MailCode(status);
  });
}

extern "C" ORVNOTIFY_API int ORVOAuthProvider(const char* name, const char** tokenUrl, const char** deviceUrl,
                                              const char** mailScope, const char** appScope) {
  return ExportEdge(ORV_MAIL_NO_MEMORY, [&] {
    const oauth::Provider* provider = name != nullptr ? oauth::FindProvider(name) : nullptr;
    if (provider == nullptr) return static_cast<int>(ORV_MAIL_BAD_ARGUMENT);
    if (tokenUrl != nullptr) *tokenUrl = provider->tokenUrl;
    if (deviceUrl != nullptr) *deviceUrl = provider->deviceUrl;
    if (mailScope != nullptr) *mailScope = provider->mailScope;
    if (appScope != nullptr) *appScope = oauth::DefaultScope(*provider, false);
    return 0;
  });
}
