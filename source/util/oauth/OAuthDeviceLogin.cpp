// RunDeviceLogin: device authorization, polling, storing the refresh token.
#include "source/util/oauth/OAuthDeviceLogin.hpp"

#include <openssl/crypto.h>

#include <chrono>
#include <ctime>

#include "frame/DebugTrace.hpp"
#include "source/util/oauth/OAuthEndpointCall.hpp"
#include "source/util/oauth/OAuthGrant.hpp"
#include "source/util/oauth/OAuthPrivateFile.hpp"

namespace oauth {
namespace {

const char kLabel[] = "oauth::RunDeviceLogin";
const char kDeviceGrant[] = "urn:ietf:params:oauth:grant-type:device_code";

// Fills *failure and hands the status back, so that a caller can report and return in one
// statement.
Status Fail(Status status, const std::string& text, Failure* failure) {
  failure->status = status;
  failure->text = text;
  return status;
}

Status Authorize(const DeviceLogin& login, DeviceAuthorization* start, Failure* failure) {
  Form form;
  if (!login.client.scope.empty()) form.emplace_back("scope", login.client.scope);
  int status = 0;
  std::string body;
  const Deadline deadline = Deadline::In(login.client.timeoutMs);
  if (Status s = PostForm(login.client, login.deviceUrl, form, deadline, &status, &body, failure); s != Status::kOk)
    return s;
  // The body is searched for an OAuth error before the HTTP status is judged, so that the
  // endpoint's own reason is reported where it gives one and the bare status number only where it
  // does not.
  TokenReply error;
  if (ParseTokenReply(body, &error) && !error.error.empty())
    return Fail(Status::kRefused, "the device endpoint refused: " + ErrorText(error), failure);
  if (status < 200 || status > 299)
    return Fail(Status::kRefused, "the device endpoint answered HTTP " + std::to_string(status), failure);
  if (!ParseDeviceAuthorization(body, start))
    return Fail(Status::kBadReply, "the device endpoint's answer lacks device_code, user_code or verification_uri",
                failure);
  return Status::kOk;
}

}  // namespace

// Authorize gets the codes, the prompt shows them, and the loop then waits before each poll, the
// first included. Only authorization_pending and slow_down lead to another round; other outcomes
// return from inside the loop.
Status RunDeviceLogin(const DeviceLogin& login, const DeviceCallbacks& callbacks, Failure* failure,
                      const TokenCache& cache) {
  *failure = Failure();
  if (login.deviceUrl.empty() || login.client.tokenUrl.empty() || login.client.clientId.empty() ||
      login.refreshTokenFile.empty())
    return Fail(Status::kBadArgument, "a device login needs the device URL, token URL, client id and refresh token file",
                failure);
  DeviceAuthorization start;
  if (Status s = Authorize(login, &start, failure); s != Status::kOk) return s;
  if (callbacks.prompt) callbacks.prompt(start);
  int interval = start.interval > 0 ? static_cast<int>(start.interval) : kDefaultIntervalSeconds;
  const Form form = {{"grant_type", kDeviceGrant}, {"device_code", start.deviceCode}};
  // The code's life is counted in the waits as well as on the clock, so that a wait that
  // returns early (or a test's) cannot poll past it.
  long long waited = 0;
  const long long life = start.expiresIn > 0 ? start.expiresIn : kDefaultExpirySeconds;
  const auto expiry = std::chrono::steady_clock::now() + std::chrono::seconds(life);
  for (;;) {
    // Checked before waiting, so that no wait is begun that would end after the code has expired.
    // With a life of 12 s and an interval of 5 s there are polls after 5 and 10 s at most; then 10
    // + 5 > 12 ends the login.
    if (waited + interval > life || std::chrono::steady_clock::now() + std::chrono::seconds(interval) > expiry)
      return Fail(Status::kRefused, "the device code expired before the sign-in was completed", failure);
    // A missing wait function ends the login like an interrupt, since polling without a pause
    // would flood the endpoint.
    if (!callbacks.wait || !callbacks.wait(interval))
      return Fail(Status::kRefused, "the device login was interrupted", failure);
    waited += interval;
    TokenReply reply;
    // Taken before the request, so that the time it spends on the way makes the cached expiry
    // early rather than late: asked at 1000 with a life of 3600 s, the token counts as expired at
    // 4600 whenever the reply arrived.
    const std::time_t asked = std::time(nullptr);
    Status s = RequestToken(login.client, form, Deadline::In(login.client.timeoutMs), &reply, failure);
    if (s == Status::kRefused && reply.error == "authorization_pending") continue;
    if (s == Status::kRefused && reply.error == "slow_down") {
      // The longer interval stays for all later polls and adds up: 5 s becomes 10 after one
      // slow_down and 15 after a second.
      interval += kSlowDownSeconds;
      DebugTrace(ORV_TRACE_DETAIL, kLabel, "slow_down: polling every %d s\n", interval);
      continue;
    }
    if (s != Status::kOk) return s;
    // The refresh token is what the login is for, so a reply without one fails even if it carries
    // an access token, and nothing is stored or cached.
    if (reply.refreshToken.empty())
      return Fail(Status::kBadReply,
                  "the token endpoint granted no refresh_token (does the scope ask for offline access?)", failure);
    // The file is written before the cache, so a failed write leaves no cached access token behind
    // for a login that did not succeed.
    if (!WritePrivateFile(login.refreshTokenFile, reply.refreshToken + "\n"))
      return Fail(Status::kFileFailed, "cannot store the refresh token in " + login.refreshTokenFile, failure);
    // OPENSSL_cleanse is used because a plain memset just before the string is destroyed may be
    // optimized away.
    OPENSSL_cleanse(&reply.refreshToken[0], reply.refreshToken.size());
    // Without a positive lifetime there is no expiry to record, so the access token is not cached;
    // the login still succeeds with the stored refresh token.
    if (reply.expiresIn > 0)
      cache.Write(KeyOf({login.client, "", login.refreshTokenFile}), reply.accessToken, asked + static_cast<std::time_t>(reply.expiresIn));
    OPENSSL_cleanse(&reply.accessToken[0], reply.accessToken.size());
    return Status::kOk;
  }
}

}  // namespace oauth
