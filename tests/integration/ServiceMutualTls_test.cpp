// Mutual TLS against apache's vhost that requires a client certificate of the test CA
// (SSLVerifyClient require): a JSON webhook with cert and key is taken; without them, or
// with a certificate of a CA the server does not trust, the handshake fails.
// peers: apache2
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceCall.hpp"
#include "source/notify/json/JsonWebhookService.hpp"
#include "support/TestEnv.hpp"

namespace {

int Send(const std::string& options, hosted::DeliveryResult* result) {
  const std::string dir = orvtest::PeerDir("apache2");
  const std::string text = "jsons://localhost:" + orvtest::PeerValue("apache2", "mtls_port") +
                           "/cgi-bin/echo.cgi?timeout=10&cacert=" + dir + "/ca.pem" + options;
  hosted::ServiceURL url;
  std::string error;
  EXPECT_TRUE(hosted::ParseServiceURL(text, &url, &error)) << error;
  std::unique_ptr<hosted::HostedService> service;
  const int code = hosted::MakeJsonWebhookService(url, hosted::OptionsOf(url), &service, &error);
  if (code != 0) return code;
  return hosted::Deliver(*service, hosted::Notification::Make("t", "b", hosted::Severity::kError), result);
}

class ServiceMutualTls : public testing::Test {
 protected:
  // The test CA for the server's certificate also through the library-wide setting, so
  // the case holds whichever way a call's cacert reaches the TLS layer.
  void SetUp() override { ::setenv("ORVNOTIFY_CA_FILE", (orvtest::PeerDir("apache2") + "/ca.pem").c_str(), 1); }
  void TearDown() override { ::unsetenv("ORVNOTIFY_CA_FILE"); }
};

TEST_F(ServiceMutualTls, TheServerTakesOnlyACertificateOfItsCA) {
  const std::string dir = orvtest::PeerDir("apache2");
  struct Case {
    std::string options;
    int code;
  };
  const Case cases[] = {
      {"&cert=" + dir + "/client.pem&key=" + dir + "/client.key", 0},
      {"", ORV_WEB_TLS_FAILED},
      {"&cert=" + dir + "/otherclient.pem&key=" + dir + "/otherclient.key", ORV_WEB_TLS_FAILED},
  };
  for (const Case& c : cases) {
    hosted::DeliveryResult result;
    EXPECT_EQ(Send(c.options, &result), c.code) << c.options << ": " << result.text;
  }
}

TEST_F(ServiceMutualTls, AnUnreadableKeyIsNamed) {
  const std::string dir = orvtest::PeerDir("apache2");
  hosted::DeliveryResult result;
  std::string error;
  hosted::ServiceURL url;
  ASSERT_TRUE(hosted::ParseServiceURL("jsons://localhost:18450/x?cert=" + dir + "/client.pem&key=/nonexistent/client.key",
                                      &url, &error));
  std::unique_ptr<hosted::HostedService> service;
  EXPECT_EQ(hosted::MakeJsonWebhookService(url, hosted::OptionsOf(url), &service, &error), ORV_WEB_BAD_DESTINATION);
  EXPECT_EQ(error, "key: cannot read /nonexistent/client.key");
}

}  // namespace

namespace {

TEST(WebMutualTls, WebTakesCertAndKey) {
  const std::string dir = orvtest::PeerDir("apache2");
  const std::string url = "https://localhost:" + orvtest::PeerValue("apache2", "mtls_port") + "/cgi-bin/echo.cgi";
  struct Case {
    std::string options;
    int exit;
  };
  const Case cases[] = {
      {"--cert " + dir + "/client.pem --key " + dir + "/client.key", 0},
      {"", 8},
      {"--cert " + dir + "/otherclient.pem --key " + dir + "/otherclient.key", 8},
  };
  for (const Case& c : cases) {
    const std::string command =
        orvtest::CliPath() + " web --timeout 10 --cacert " + dir + "/ca.pem " + c.options + " " + url + " >/dev/null 2>&1";
    EXPECT_EQ(orvtest::RunCommand(command), c.exit) << command;
  }
}

}  // namespace
