// The notification table check: per channel, payloads that pass and payloads refused
// with their reason; secrets only by reference; the destination that orders items.
#include <gtest/gtest.h>

#include <cstdlib>

#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/Notification.hpp"
#include "support/TestEnv.hpp"

namespace {

// A table row shared by two tests that use reason differently: the field check looks for it inside
// the error text, the destination test compares it with the whole destination.
struct Case {
  const char* channel;
  const char* payload;
  int code;
  const char* reason;  // part of the error text ("" when accepted)
};

TEST(Notification, ChecksEachChannelsFields) {
  // Ports show the range rule: 70000, -1 and 2.5 are refused, while the string "25" and the number
  // 0 pass. Types are strict per field: mail's "to" may not be an array, though "attach" and a
  // trap's "message" may. An unknown field is an error and is not skipped. An unknown channel has
  // a code of its own, apart from that of a bad payload.
  const Case kCases[] = {
      {"mail", R"({"server":"127.0.0.1","port":2525,"from":"a@b","to":"c@d","subject":"s","message":"m"})", 0, ""},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","attach":["/x","/y"],"auth":"cram-md5","user":"u",)"
               R"("password-file":"/f","port":"25"})",
       0, ""},
      {"mail", R"({"from":"a@b","to":"c@d"})", ORV_OUTBOX_BAD_PAYLOAD, "\"server\" is missing"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","password":"x"})", ORV_OUTBOX_BAD_PAYLOAD,
       "\"password\" is not kept in the outbox"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","port":70000})", ORV_OUTBOX_BAD_PAYLOAD,
       "\"port\" must be a whole number from 0 to 65535"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","port":-1})", ORV_OUTBOX_BAD_PAYLOAD, "\"port\""},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","port":2.5})", ORV_OUTBOX_BAD_PAYLOAD, "\"port\""},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","auth":"ntlm"})", ORV_OUTBOX_BAD_PAYLOAD,
       "\"auth\" must be one of auto|none|login|plain|cram-md5|xoauth2|oauthbearer"},
      {"mail", R"({"server":"h","from":"a@b","to":["c@d"]})", ORV_OUTBOX_BAD_PAYLOAD, "\"to\" must be a string"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","attach":[1]})", ORV_OUTBOX_BAD_PAYLOAD,
       "\"attach\" must hold strings only"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","bcc":"e@f"})", ORV_OUTBOX_BAD_PAYLOAD,
       "no field \"bcc\" in channel mail"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","ttl":60})", 0, ""},
      {"mail", R"(["server"])", ORV_OUTBOX_BAD_PAYLOAD, "must be a JSON object"},
      {"mail", R"({"server":)", ORV_OUTBOX_BAD_PAYLOAD, "not JSON"},
      {"web", R"({"host":"127.0.0.1","port":18080,"path":"/x","post":"a=1","header":"X-A: 1"})", 0, ""},
      {"web", R"({"host":"h","path":"/x","proxy":"socks5","proxy-host":"p","proxy-port":1080,)"
              R"("proxy-password-env":"PW"})",
       0, ""},
      {"web", R"({"host":"h"})", ORV_OUTBOX_BAD_PAYLOAD, "\"path\" is missing"},
      {"web", R"({"host":"h","path":"/","proxy-password":"x"})", ORV_OUTBOX_BAD_PAYLOAD, "is not kept"},
      {"trap", R"({"to":"127.0.0.1","specific":7,"message":["a","b"]})", 0, ""},
      {"trap2", R"({"to":"127.0.0.1","suffix":"141.0.7","message":"m"})", 0, ""},
      {"popup", R"({"to":"DESK12","message":"hi"})", 0, ""},
      {"page", R"({"phone":"9,5551234","message":"1234#","port":0})", 0, ""},
      {"event", R"({"source":"App","type":"warning","message":"m"})", 0, ""},
      {"event", R"({"message":"m","type":"fatal"})", ORV_OUTBOX_BAD_PAYLOAD, "\"type\" must be one of"},
      {"im", R"({"network":"icq","from":"12345","to":"67890","password-env":"PW","message":"m"})", 0, ""},
      {"im", R"({"network":"jabber","from":"a","to":"b","message":"m"})", ORV_OUTBOX_BAD_PAYLOAD,
       "\"network\" must be one of msn|icq|aim"},
      {"fax", R"({})", ORV_OUTBOX_BAD_CHANNEL, "no channel \"fax\""},
  };
  // Each row gets a new notification and error text, so nothing carries over from the row before.
  // The checks do not stop the loop, and the payload in the output tells which row failed.
  for (const Case& c : kCases) {
    CNotification n;
    std::string error;
    EXPECT_EQ(CNotification::Parse(c.channel, c.payload, &n, &error), c.code) << c.payload << " -> " << error;
    // A partial match lets a row quote just the telling part: for port -1 it is enough that the
    // error names the field.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.payload << " -> " << error;
  }
}

// Missing ports are filled in: 25 for mail, 80 for web. Mail adds the recipient, so two recipients
// on one server are two destinations, whereas web leaves out the path. A trap's destination starts
// with "snmp", not with the channel's name.
TEST(Notification, DestinationNamesTheServerAndPort) {
  const Case kCases[] = {
      {"mail", R"({"server":"smtp.example.org","from":"a@b","to":"c@d"})", 0, "mail:smtp.example.org:25:c@d"},
      {"mail", R"({"server":"h","port":2525,"from":"a@b","to":"c@d"})", 0, "mail:h:2525:c@d"},
      {"web", R"({"host":"h","path":"/"})", 0, "web:h:80"},
      {"trap", R"({"to":"192.0.2.1","message":"m"})", 0, "snmp:192.0.2.1"},
  };
  for (const Case& c : kCases) {
    CNotification n;
    std::string error;
    // Fatal, unlike in the field check, because a destination means nothing when the payload was
    // not accepted.
    ASSERT_EQ(CNotification::Parse(c.channel, c.payload, &n, &error), 0) << error;
    EXPECT_EQ(n.Destination(), c.reason);
  }
}

// The file holds two lines with a carriage return after the first, and the expected secret is
// "s3cret" alone: reading stops at the first line end and drops the carriage return.
TEST(Notification, ReadsSecretsByReferenceOnly) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("pw"), "s3cret\r\nsecond line\n");
  ::setenv("ORV_TEST_OUTBOX_PW", "from-env", 1);
  // The payload is a std::string because the paths of the temporary directory are known only at
  // run time.
  struct SecretCase {
    std::string payload;
    bool ok;
    const char* secret;
  } const kCases[] = {
      {R"({"server":"h","from":"a@b","to":"c@d","password-file":")" + dir.File("pw") + "\"}", true, "s3cret"},
      {R"({"server":"h","from":"a@b","to":"c@d","password-env":"ORV_TEST_OUTBOX_PW"})", true, "from-env"},
      {R"({"server":"h","from":"a@b","to":"c@d"})", true, ""},
      {R"({"server":"h","from":"a@b","to":"c@d","password-file":")" + dir.File("none") + "\"}", false, ""},
      {R"({"server":"h","from":"a@b","to":"c@d","password-env":"ORV_TEST_OUTBOX_UNSET"})", false, ""},
  };
  for (const SecretCase& c : kCases) {
    CNotification n;
    std::string error, secret;
    // Parsing succeeds even for the missing file and the unset variable. A reference is resolved
    // only when the secret is asked for, so an accepted payload can still fail later, in Secret.
    ASSERT_EQ(CNotification::Parse("mail", c.payload, &n, &error), 0) << error;
    // The caller passes the base name "password", and Secret finds the "-file" or "-env" field
    // that belongs to it. A payload with neither is no error: the call succeeds and the secret
    // stays empty.
    EXPECT_EQ(n.Secret("password", &secret, &error), c.ok) << c.payload;
    EXPECT_EQ(secret, c.secret);
  }
}

}  // namespace
