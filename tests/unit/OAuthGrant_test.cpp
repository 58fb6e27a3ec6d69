// AccessToken against a loopback token endpoint: client_credentials with
// client_secret_basic, the refresh_token grant and its rotation, the cache, refusals and
// an endpoint that is not there; no secret in the trace.
#include "source/util/oauth/OAuthGrant.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/LoopbackHttpEndpoint.hpp"
#include "support/TestEnv.hpp"
#include "support/TraceCapture.hpp"

namespace {

using orvtest::HttpAnswer;
using orvtest::HttpExchange;

oauth::Grant GrantAt(const orvtest::LoopbackHttpEndpoint& endpoint) {
  oauth::Grant grant;
  grant.client.tokenUrl = endpoint.Url("/token");
  grant.client.clientId = "orv client";
  grant.client.scope = "mail.send";
  grant.client.timeoutMs = 5000;
  return grant;
}

TEST(OAuthGrant, ClientCredentialsWithBasicAuthenticationThenCached) {
  orvtest::TempDir dir;
  orvtest::LoopbackHttpEndpoint endpoint([](const HttpExchange&) {
    return HttpAnswer{200, R"({"access_token":"at-1","token_type":"Bearer","expires_in":3600})"};
  });
  oauth::Grant grant = GrantAt(endpoint);
  grant.client.clientSecret = "s3cr:t";
  oauth::TokenCache cache(dir.File("cache"));
  oauth::GrantedToken token;
  oauth::Failure failure;
  ASSERT_EQ(oauth::AccessToken(grant, oauth::kCachedOrNew, Deadline::In(5000), &token, &failure, cache),
            oauth::Status::kOk)
      << failure.text;
  EXPECT_EQ(token.accessToken, "at-1");
  EXPECT_FALSE(token.fromCache);
  ASSERT_EQ(endpoint.Requests().size(), 1u);
  const HttpExchange request = endpoint.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/token");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  // RFC 6749 2.3.1: both form-encoded, then Basic: "orv+client:s3cr%3At".
  EXPECT_EQ(request.Header("Authorization"), "Basic b3J2K2NsaWVudDpzM2NyJTNBdA==");
  EXPECT_EQ(request.FormField("grant_type"), "client_credentials");
  EXPECT_EQ(request.FormField("scope"), "mail.send");
  EXPECT_EQ(request.FormField("client_id"), "");

  ASSERT_EQ(oauth::AccessToken(grant, oauth::kCachedOrNew, Deadline::In(5000), &token, &failure, cache),
            oauth::Status::kOk);
  EXPECT_EQ(token.accessToken, "at-1");
  EXPECT_TRUE(token.fromCache);
  EXPECT_EQ(endpoint.Requests().size(), 1u);
  // A refused token: a new one, and the old entry is gone.
  ASSERT_EQ(oauth::AccessToken(grant, oauth::kNew, Deadline::In(5000), &token, &failure, cache), oauth::Status::kOk);
  EXPECT_FALSE(token.fromCache);
  EXPECT_EQ(endpoint.Requests().size(), 2u);
}

TEST(OAuthGrant, RefreshGrantStoresRotatedRefreshTokenPrivately) {
  orvtest::TempDir dir;
  orvtest::LoopbackHttpEndpoint endpoint([](const HttpExchange& in) {
    if (in.FormField("refresh_token") != "rt-old") return HttpAnswer{400, R"({"error":"invalid_grant"})"};
    return HttpAnswer{200, R"({"access_token":"at-2","expires_in":3600,"refresh_token":"rt-new"})"};
  });
  oauth::Grant grant = GrantAt(endpoint);
  grant.refreshTokenFile = dir.File("refresh");
  orvtest::WriteFile(grant.refreshTokenFile, "rt-old\nsecond line ignored\n");
  oauth::TokenCache cache(dir.File("cache"));
  oauth::GrantedToken token;
  oauth::Failure failure;
  ASSERT_EQ(oauth::AccessToken(grant, oauth::kCachedOrNew, Deadline::In(5000), &token, &failure, cache),
            oauth::Status::kOk)
      << failure.text;
  EXPECT_EQ(token.accessToken, "at-2");
  const HttpExchange request = endpoint.Requests()[0];
  EXPECT_EQ(request.FormField("grant_type"), "refresh_token");
  // A public client names itself in the form.
  EXPECT_EQ(request.FormField("client_id"), "orv client");
  EXPECT_EQ(request.Header("Authorization"), "");
  EXPECT_EQ(orvtest::ReadFile(grant.refreshTokenFile), "rt-new\n");
  struct stat st {};
  ASSERT_EQ(::stat(grant.refreshTokenFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The rotated token is the one sent next time.
  ASSERT_EQ(oauth::AccessToken(grant, oauth::kNew, Deadline::In(5000), &token, &failure, cache),
            oauth::Status::kRefused);
  EXPECT_EQ(endpoint.Requests()[1].FormField("refresh_token"), "rt-new");
}

TEST(OAuthGrant, FailuresCarryTheEndpointsText) {
  struct Case {
    int status;
    const char* body;
    oauth::Status expected;
    const char* text;
  };
  const Case cases[] = {
      {400, R"({"error":"invalid_grant","error_description":"Token has been revoked"})", oauth::Status::kRefused,
       "invalid_grant: Token has been revoked"},
      {401, R"({"error":"invalid_client"})", oauth::Status::kRefused, "invalid_client"},
      {503, "<html>down</html>", oauth::Status::kRefused, "HTTP 503"},
      {200, R"({"token_type":"Bearer"})", oauth::Status::kBadReply, "no access_token"},
      {200, "not json", oauth::Status::kBadReply, "no access_token"},
  };
  for (const Case& c : cases) {
    orvtest::TempDir dir;
    orvtest::LoopbackHttpEndpoint endpoint([&c](const HttpExchange&) { return HttpAnswer{c.status, c.body}; });
    oauth::Grant grant = GrantAt(endpoint);
    grant.client.clientSecret = "secret";
    oauth::GrantedToken token;
    oauth::Failure failure;
    EXPECT_EQ(oauth::AccessToken(grant, oauth::kCachedOrNew, Deadline::In(5000), &token, &failure,
                                 oauth::TokenCache(dir.Path())),
              c.expected)
        << c.body;
    EXPECT_NE(failure.text.find(c.text), std::string::npos) << failure.text;
    EXPECT_TRUE(token.accessToken.empty());
  }
}

TEST(OAuthGrant, EndpointNotThereAndFilesMissing) {
  orvtest::TempDir dir;
  oauth::Grant grant;
  {
    orvtest::LoopbackHttpEndpoint gone([](const HttpExchange&) { return HttpAnswer{}; });
    grant = GrantAt(gone);
  }  // the port is closed now
  oauth::GrantedToken token;
  oauth::Failure failure;
  EXPECT_EQ(oauth::AccessToken(grant, oauth::kCachedOrNew, Deadline::In(5000), &token, &failure,
                               oauth::TokenCache(dir.Path())),
            oauth::Status::kUnreachable);
  EXPECT_NE(failure.text.find("cannot connect"), std::string::npos) << failure.text;

  grant.refreshTokenFile = dir.File("missing");
  EXPECT_EQ(oauth::AccessToken(grant, oauth::kCachedOrNew, Deadline::In(5000), &token, &failure,
                               oauth::TokenCache(dir.Path())),
            oauth::Status::kFileFailed);
  grant.refreshTokenFile.clear();
  grant.clientSecretFile = dir.File("missing-secret");
  EXPECT_EQ(oauth::AccessToken(grant, oauth::kCachedOrNew, Deadline::In(5000), &token, &failure,
                               oauth::TokenCache(dir.Path())),
            oauth::Status::kFileFailed);
  grant.client.clientId.clear();
  EXPECT_EQ(oauth::AccessToken(grant, oauth::kCachedOrNew, Deadline::In(5000), &token, &failure,
                               oauth::TokenCache(dir.Path())),
            oauth::Status::kBadArgument);
}

TEST(OAuthGrant, NoSecretInTheTrace) {
  orvtest::TempDir dir;
  orvtest::TraceCapture trace;
  orvtest::LoopbackHttpEndpoint endpoint([](const HttpExchange&) {
    return HttpAnswer{200, R"({"access_token":"at-SECRET-ACCESS","expires_in":3600,"refresh_token":"rt-SECRET-NEW"})"};
  });
  oauth::Grant grant = GrantAt(endpoint);
  grant.clientSecretFile = dir.File("secret");
  orvtest::WriteFile(grant.clientSecretFile, "cs-SECRET-CLIENT\n");
  grant.refreshTokenFile = dir.File("refresh");
  orvtest::WriteFile(grant.refreshTokenFile, "rt-SECRET-OLD\n");
  oauth::GrantedToken token;
  oauth::Failure failure;
  ASSERT_EQ(oauth::AccessToken(grant, oauth::kCachedOrNew, Deadline::In(5000), &token, &failure,
                               oauth::TokenCache(dir.File("cache"))),
            oauth::Status::kOk)
      << failure.text;
  EXPECT_GT(trace.Count("POST"), 0u);
  EXPECT_EQ(trace.Count("SECRET"), 0u) << trace.Text();
  EXPECT_EQ(trace.Count("Y3MtU0VDUkVU"), 0u);  // the secret's Base64 in a Basic header
}

}  // namespace
