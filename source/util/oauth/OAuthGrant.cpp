// AccessToken: cache, grant, rotation of the refresh token.
#include "source/util/oauth/OAuthGrant.hpp"

#include <openssl/crypto.h>

#include <ctime>

#include "frame/DebugTrace.hpp"
#include "source/util/oauth/OAuthEndpointCall.hpp"
#include "source/util/oauth/OAuthPrivateFile.hpp"

namespace oauth {
namespace {

const char kLabel[] = "oauth::AccessToken";

void Wipe(std::string* secret) {
  if (!secret->empty()) OPENSSL_cleanse(&(*secret)[0], secret->size());
  secret->clear();
}

Status FileFailure(const std::string& what, const std::string& path, Failure* failure) {
  failure->status = Status::kFileFailed;
  failure->text = "cannot " + what + " " + path;
  return failure->status;
}

bool FromCache(const TokenCache& cache, const CacheKey& key, const Grant& grant, GrantedToken* token) {
  if (!cache.Read(key, std::time(nullptr), &token->accessToken)) return false;
  DebugTrace(ORV_TRACE_DETAIL, kLabel, "cached access token of %s reused\n", grant.client.tokenUrl.c_str());
  token->fromCache = true;
  return true;
}

}  // namespace

CacheKey KeyOf(const Grant& grant) {
  return {grant.client.tokenUrl, grant.client.clientId, grant.client.scope, grant.refreshTokenFile};
}

Status AccessToken(const Grant& grant, Freshness freshness, const Deadline& deadline, GrantedToken* token,
                   Failure* failure, const TokenCache& cache) {
  *failure = Failure();
  token->fromCache = false;
  if (grant.client.tokenUrl.empty() || grant.client.clientId.empty()) {
    failure->status = Status::kBadArgument;
    failure->text = "a token grant needs the token URL and the client id";
    return failure->status;
  }
  const CacheKey key = KeyOf(grant);
  if (freshness == kCachedOrNew && FromCache(cache, key, grant, token)) return Status::kOk;
  // The refresh token is read, used and replaced under the lock: two callers never
  // refresh with the same one.
  TokenCache::GrantLock lock;
  cache.Lock(key, deadline, &lock);
  if (!lock.Held()) {
    failure->status = Status::kTimeout;
    failure->text = "another grant of this token did not end in time";
    return failure->status;
  }
  // A token another caller was granted while this one waited.
  if (freshness == kCachedOrNew && FromCache(cache, key, grant, token)) return Status::kOk;
  if (freshness == kNew) cache.Remove(key);

  Client client = grant.client;
  if (!grant.clientSecretFile.empty() && !ReadFirstLine(grant.clientSecretFile, &client.clientSecret))
    return FileFailure("read the client secret file", grant.clientSecretFile, failure);
  Form form;
  std::string refreshToken;
  if (!grant.refreshTokenFile.empty()) {
    if (!ReadFirstLine(grant.refreshTokenFile, &refreshToken))
      return FileFailure("read the refresh token file", grant.refreshTokenFile, failure);
    form = {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}};
  } else {
    form = {{"grant_type", "client_credentials"}};
  }
  if (!client.scope.empty()) form.emplace_back("scope", client.scope);
  const std::time_t asked = std::time(nullptr);
  TokenReply reply;
  Status status = RequestToken(client, form, deadline, &reply, failure);
  Wipe(&client.clientSecret);
  for (auto& field : form) Wipe(&field.second);
  if (status != Status::kOk) {
    Wipe(&refreshToken);
    return status;
  }
  DebugTrace(ORV_TRACE_DETAIL, kLabel, "access token granted by %s (%lld s)\n", grant.client.tokenUrl.c_str(),
             reply.expiresIn);
  // RFC 6749 6: the endpoint may issue a new refresh token; the old one may stop working.
  if (!reply.refreshToken.empty() && !grant.refreshTokenFile.empty() && reply.refreshToken != refreshToken &&
      !WritePrivateFile(grant.refreshTokenFile, reply.refreshToken + "\n")) {
    status = FileFailure("store the new refresh token in", grant.refreshTokenFile, failure);
  }
  Wipe(&refreshToken);
  Wipe(&reply.refreshToken);
  if (reply.expiresIn > 0) cache.Write(key, reply.accessToken, asked + static_cast<std::time_t>(reply.expiresIn));
  token->accessToken = reply.accessToken;
  Wipe(&reply.accessToken);
  return status;
}

}  // namespace oauth
