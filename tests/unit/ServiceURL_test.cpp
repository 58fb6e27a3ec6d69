// Destination URLs of the hosted services: how each is read, which are refused with what
// message, and how each is shown with its secrets masked.
#include "source/notify/hosted/ServiceURL.hpp"

#include <gtest/gtest.h>

#include "orvnotify/orvnotify_web.h"
#include "source/notify/discord/DiscordService.hpp"
#include "source/notify/gotify/GotifyService.hpp"
#include "source/notify/json/JsonWebhookService.hpp"
#include "source/notify/matrix/MatrixService.hpp"
#include "source/notify/ntfy/NtfyService.hpp"
#include "source/notify/pagerduty/PagerDutyService.hpp"
#include "source/notify/pover/PushoverService.hpp"
#include "source/notify/slack/SlackService.hpp"
#include "source/notify/teams/TeamsService.hpp"
#include "source/notify/tgram/TelegramService.hpp"

namespace {

using hosted::ServiceMaker;

// Splitting has to come before percent-decoding, and one URL shows it for user and query. The %2F
// in syt%2Fx becomes a slash inside the user and starts no path, and the %26 in b=%26 becomes the
// value & and opens no third pair.
TEST(ServiceURL, SplitsUserAuthoritySegmentsAndQuery) {
  hosted::ServiceURL url;
  std::string error;
  ASSERT_TRUE(hosted::ParseServiceURL("Matrixs://syt%2Fx@[::1]:8448/!r%3Aex.org/?a=1+2&b=%26", &url, &error));
  // The text spells the scheme Matrixs. It is folded to lower case, which Make relies on, since it
  // compares schemes with its table exactly.
  EXPECT_EQ(url.scheme, "matrixs");
  EXPECT_TRUE(url.hasUser);
  EXPECT_EQ(url.user, "syt/x");
  // The authority keeps brackets and port as written. SplitHostPort takes them apart later:
  // [::1]:8448 gives host ::1 without its brackets and port 8448.
  EXPECT_EQ(url.authority, "[::1]:8448");
  ASSERT_EQ(url.segments.size(), 1u);
  EXPECT_EQ(url.segments[0], "!r:ex.org");
  ASSERT_EQ(url.query.size(), 2u);
  EXPECT_EQ(url.query[0].second, "1 2");
  EXPECT_EQ(url.query[1].second, "&");
  std::string host;
  int port = 0;
  ASSERT_TRUE(hosted::SplitHostPort(url.authority, &host, &port));
  EXPECT_EQ(host, "::1");
  EXPECT_EQ(port, 8448);
}

TEST(ServiceURL, RefusesWhatIsNoURL) {
  // In turn: no // after the scheme's colon, an empty scheme, an escape that is not hexadecimal,
  // an escape cut short after one digit, and a raw control character.
  for (const char* text : {"slack:/T/B/X", "://x", "ntfy://h/t%zz", "ntfy://h/t%2", "json://h/\x01"}) {
    hosted::ServiceURL url;
    std::string error;
    EXPECT_FALSE(hosted::ParseServiceURL(text, &url, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

struct Maker {
  const char* scheme;
  ServiceMaker make;
};
// Schemes that come in pairs, such as ntfy and ntfys, share one maker, which is given the whole
// parsed URL and so can still tell them apart. A new service needs a row here before Make can
// reach it.
const Maker kMakers[] = {
    {"slack", hosted::MakeSlackService},         {"discord", hosted::MakeDiscordService},
    {"tgram", hosted::MakeTelegramService},      {"ntfy", hosted::MakeNtfyService},
    {"ntfys", hosted::MakeNtfyService},          {"gotify", hosted::MakeGotifyService},
    {"gotifys", hosted::MakeGotifyService},      {"pover", hosted::MakePushoverService},
    {"pagerduty", hosted::MakePagerDutyService}, {"matrix", hosted::MakeMatrixService},
    {"matrixs", hosted::MakeMatrixService},      {"teams", hosted::MakeTeamsService},
    {"json", hosted::MakeJsonWebhookService},    {"jsons", hosted::MakeJsonWebhookService},
};

// 0 and the masked URL, or the code and the error.
int Make(const std::string& text, std::string* shown) {
  hosted::ServiceURL url;
  std::string error;
  // -1 stands for text that does not parse, and -2 below for a scheme with no row in kMakers.
  // Neither writes to *shown, so a caller's empty string stays empty.
  if (!hosted::ParseServiceURL(text, &url, &error)) return -1;
  for (const Maker& m : kMakers) {
    if (url.scheme != m.scheme) continue;
    std::unique_ptr<hosted::HostedService> service;
    const int code = m.make(url, hosted::OptionsOf(url), &service, &error);
    *shown = code == 0 ? service->MaskedURL() : error;
    return code;
  }
  return -2;
}

TEST(ServiceURL, EachServiceShowsItsDestinationMasked) {
  struct Case {
    const char* url;
    const char* shown;
  };
  // Only the secret part gives way to ****: for tgram the half after the colon, with the number
  // before it and the chat kept; for pover both keys; for teams just the value of sig, with
  // api-version left in place.
  const Case cases[] = {
      {"slack://T0001/B0001/SecretPart", "slack://T0001/B0001/****"},
      {"discord://1234/WebhookToken", "discord://1234/****"},
      {"tgram://110201543:AAHdqTcv/-100123", "tgram://110201543:****/-100123"},
      {"ntfy://tk_abc@ntfy.example:8080/alerts", "ntfy://****@ntfy.example:8080/alerts"},
      {"ntfys://ntfy.example/alerts", "ntfys://ntfy.example/alerts"},
      {"gotify://push.example/AppToken", "gotify://push.example/****"},
      {"pover://UserKey@AppToken", "pover://****@****"},
      {"pagerduty://RoutingKey?action=resolve&dedup=k1", "pagerduty://****?action=resolve&dedup=k1"},
      {"matrixs://syt_token@matrix.example/!room:example.org",
       "matrixs://****@matrix.example/!room:example.org"},
      {"teams://x.webhook.office.com/workflows/a/triggers/manual/paths/invoke?api-version=1&sig=S1g",
       "teams://x.webhook.office.com/workflows/a/triggers/manual/paths/invoke?api-version=1&sig=****"},
      {"jsons://hooks.example/in?secret=whgxl_GkQU2h4JPWokZwrDPK2CPUAMx9UaZoTo",
       "jsons://hooks.example/in?secret=****"},
  };
  for (const Case& c : cases) {
    std::string shown;
    EXPECT_EQ(Make(c.url, &shown), 0) << c.url << ": " << shown;
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(ServiceURL, MalformedDestinationsAreRefusedWithAReason) {
  struct Case {
    const char* url;
    int code;
    // A fragment the message must contain, not its whole wording.
    const char* says;
  };
  // Several rows turn on one detail: port 99999 is above 65535, cert comes without key, and
  // resolve comes without dedup. In the last row the template file does not exist either, yet the
  // conflict of the two options is what must be reported. ORV_TEST_UNSET_VARIABLE has to stay
  // unset in the environment of the test run.
  const Case cases[] = {
      {"slack://T0001/B0001", ORV_WEB_BAD_DESTINATION, "slack://T/B/X"},
      {"slack://T/B/X?colour=red", ORV_WEB_BAD_DESTINATION, "unknown option colour"},
      {"slack://T/B/X?base=ftp://h", ORV_WEB_BAD_DESTINATION, "base"},
      {"slack://T/B/X?timeout=0", ORV_WEB_BAD_DESTINATION, "timeout"},
      {"slack://T/B/X?cert=/c.pem", ORV_WEB_BAD_DESTINATION, "cert and key"},
      {"discord://1234", ORV_WEB_BAD_DESTINATION, "discord://ID/TOKEN"},
      {"tgram://110201543/-100123", ORV_WEB_BAD_DESTINATION, "BOTTOKEN"},
      {"tgram://110201543:AAH", ORV_WEB_BAD_DESTINATION, "CHATID"},
      {"ntfy://host:99999/alerts", ORV_WEB_BAD_DESTINATION, "host"},
      {"ntfy://host", ORV_WEB_BAD_DESTINATION, "TOPIC"},
      {"gotify://host", ORV_WEB_BAD_DESTINATION, "APPTOKEN"},
      {"pover://AppToken", ORV_WEB_BAD_DESTINATION, "USERKEY@APPTOKEN"},
      {"pagerduty://Key?action=ack", ORV_WEB_BAD_DESTINATION, "trigger or resolve"},
      {"pagerduty://Key?action=resolve", ORV_WEB_BAD_DESTINATION, "dedup"},
      {"matrix://host/!room:x", ORV_WEB_BAD_DESTINATION, "ACCESSTOKEN@"},
      {"json://h/in?secret=plainsecret", ORV_WEB_NO_SECRET, "whsec_"},
      {"json://h/in?secret_env=ORV_TEST_UNSET_VARIABLE", ORV_WEB_NO_SECRET, "not set"},
      {"json://h/in?secret_file=/nonexistent/key", ORV_WEB_NO_SECRET, "cannot read"},
      {"json://h/in?body_template={{nope}}", ORV_WEB_TEMPLATE_FAILED, "nope"},
      {"json://h/in?template=/nonexistent/t&body_template=x", ORV_WEB_BAD_DESTINATION, "one or the other"},
  };
  for (const Case& c : cases) {
    std::string said;
    EXPECT_EQ(Make(c.url, &said), c.code) << c.url;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.url << ": " << said;
  }
}

}  // namespace
