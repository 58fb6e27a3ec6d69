// RunDeviceLogin (RFC 8628) against a loopback device and token endpoint whose answers
// are scripted per poll; the wait is counted, not slept.
#include "source/util/oauth/OAuthDeviceLogin.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <vector>

#include "support/LoopbackHttpEndpoint.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::HttpAnswer;
using orvtest::HttpExchange;

const char kStart[] =
    R"({"device_code":"dev-1","user_code":"WDJB-MJHT","verification_uri":"https://example.com/device",)"
    R"("expires_in":1800,"interval":2})";
const char kGranted[] = R"({"access_token":"at","expires_in":3600,"refresh_token":"rt-device"})";

HttpAnswer Pending(const char* error) { return HttpAnswer{400, std::string(R"({"error":")") + error + "\"}"}; }

struct LoginRun {
  oauth::Status status;
  oauth::Failure failure;
  std::vector<int> waits;
  std::string prompted;
};

LoginRun LoginWith(std::vector<HttpAnswer> polls, const std::string& refreshFile, const std::string& cacheDir,
              const char* start = kStart) {
  std::atomic<size_t> next{0};
  orvtest::LoopbackHttpEndpoint endpoint([&](const HttpExchange& in) {
    if (in.target == "/device") return HttpAnswer{200, start};
    size_t i = next++;
    return i < polls.size() ? polls[i] : Pending("expired_token");
  });
  oauth::DeviceLogin login;
  login.client.tokenUrl = endpoint.Url("/token");
  login.client.clientId = "cli";
  login.client.scope = "offline_access mail";
  login.client.timeoutMs = 5000;
  login.deviceUrl = endpoint.Url("/device");
  login.refreshTokenFile = refreshFile;
  LoginRun run;
  oauth::DeviceCallbacks callbacks;
  callbacks.prompt = [&](const oauth::DeviceAuthorization& a) { run.prompted = a.verificationUri + " " + a.userCode; };
  callbacks.wait = [&](int seconds) {
    run.waits.push_back(seconds);
    return true;
  };
  run.status = oauth::RunDeviceLogin(login, callbacks, &run.failure, oauth::TokenCache(cacheDir));
  std::vector<HttpExchange> requests = endpoint.Requests();
  EXPECT_EQ(requests[0].FormField("client_id"), "cli");
  EXPECT_EQ(requests[0].FormField("scope"), "offline_access mail");
  for (size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].FormField("grant_type"), "urn:ietf:params:oauth:grant-type:device_code");
    EXPECT_EQ(requests[i].FormField("device_code"), "dev-1");
  }
  return run;
}

TEST(OAuthDeviceLogin, PendingThenSlowDownThenGranted) {
  orvtest::TempDir dir;
  LoginRun run = LoginWith({Pending("authorization_pending"), Pending("slow_down"), Pending("authorization_pending"),
                       HttpAnswer{200, kGranted}},
                      dir.File("refresh"), dir.File("cache"));
  ASSERT_EQ(run.status, oauth::Status::kOk) << run.failure.text;
  EXPECT_EQ(run.prompted, "https://example.com/device WDJB-MJHT");
  // The given interval before each poll, 5 s more after slow_down (RFC 8628 3.5).
  EXPECT_EQ(run.waits, (std::vector<int>{2, 2, 7, 7}));
  EXPECT_EQ(orvtest::ReadFile(dir.File("refresh")), "rt-device\n");
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("refresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(OAuthDeviceLogin, EndsClearly) {
  struct Case {
    std::vector<HttpAnswer> polls;
    const char* text;
  };
  const Case cases[] = {
      {{Pending("authorization_pending"), Pending("access_denied")}, "access_denied"},
      {{Pending("expired_token")}, "expired_token"},
      {{HttpAnswer{200, R"({"access_token":"at","expires_in":3600})"}}, "no refresh_token"},
  };
  for (const Case& c : cases) {
    orvtest::TempDir dir;
    LoginRun run = LoginWith(c.polls, dir.File("refresh"), dir.File("cache"));
    EXPECT_NE(run.status, oauth::Status::kOk);
    EXPECT_NE(run.failure.text.find(c.text), std::string::npos) << run.failure.text;
    EXPECT_EQ(orvtest::ReadFile(dir.File("refresh")), "");
  }
}

TEST(OAuthDeviceLogin, CodeThatOutlivesNoPoll) {
  orvtest::TempDir dir;
  // 3 s of life, 2 s between polls: one poll, then the code is spent.
  LoginRun run = LoginWith({Pending("authorization_pending"), Pending("authorization_pending")}, dir.File("refresh"),
                      dir.File("cache"),
                      R"({"device_code":"dev-1","user_code":"U","verification_uri":"https://e/d","expires_in":3,"interval":2})");
  EXPECT_EQ(run.status, oauth::Status::kRefused);
  EXPECT_NE(run.failure.text.find("expired"), std::string::npos) << run.failure.text;
  EXPECT_EQ(run.waits.size(), 1u);
}

}  // namespace
