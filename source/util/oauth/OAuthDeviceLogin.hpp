// The device authorization grant (RFC 8628) that gets a refresh token for a user who
// signs in on another device: ask the device endpoint for a user code (3.1), show the
// verification URI and the code (3.3), poll the token endpoint at the given interval
// (3.4, 3.5: authorization_pending keeps polling, slow_down adds 5 s to the interval,
// access_denied and expired_token end it), then store the refresh token in its file
// (mode 0600, atomically) and cache the access token under the refresh-token grant's key
// (OAuthGrant), so that the first message after the login needs no grant of its own.
// One call runs on the caller's thread; it waits only through the caller's wait function.
#pragma once

#include <functional>
#include <string>

#include "source/util/oauth/OAuthReply.hpp"
#include "source/util/oauth/OAuthTokenCache.hpp"
#include "source/util/oauth/OAuthTypes.hpp"

namespace oauth {

struct DeviceLogin {
  Client client;  // token URL, client id (and secret for a confidential client), scope
  std::string deviceUrl;
  std::string refreshTokenFile;
};

struct DeviceCallbacks {
  // Once, before the first poll: what the user opens and types.
  std::function<void(const DeviceAuthorization&)> prompt;
  // Waits seconds between polls; false abandons the login (an interrupt).
  std::function<bool(int seconds)> wait;
};

// The default interval when the endpoint gives none, and the increase of slow_down.
constexpr int kDefaultIntervalSeconds = 5;
constexpr int kSlowDownSeconds = 5;
// How long a code lives when the endpoint does not say.
constexpr int kDefaultExpirySeconds = 1800;

Status RunDeviceLogin(const DeviceLogin& login, const DeviceCallbacks& callbacks, Failure* failure,
                      const TokenCache& cache = TokenCache());

}  // namespace oauth
