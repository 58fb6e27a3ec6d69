// The request table check, as the outbox reads a stored item: per channel, payloads that
// pass and payloads refused with their reason; secrets only by reference; the
// destination that orders items.
#include <gtest/gtest.h>

#include <cstdlib>

#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/Notification.hpp"
#include "support/TestEnv.hpp"

namespace {

// One table row, shared by two tests. The channel check looks for reason inside the error text;
// the destination test puts the whole expected destination there and leaves code at 0.
struct Case {
  const char* channel;
  const char* payload;
  int code;
  const char* reason;  // part of the error text ("" when accepted)
};

// The code must match exactly, while reason has to occur somewhere in the error, so a row fixes
// the telling words and leaves the rest of the message free. An empty reason is found in any text,
// which means that an accepted row checks the code alone.
TEST(Request, ChecksEachChannelsFields) {
  // Neighbouring rows show where a limit lies. For mail, port 2525 and the text "25" pass, while
  // 70000, -1 and 2.5 are refused; page takes port 0, so the range belongs to the channel. A
  // password written into the payload is refused, but password-file and proxy-password-env pass.
  // An unknown channel has a code of its own, apart from the one for a bad payload.
  const Case kCases[] = {
      {"mail", R"({"server":"127.0.0.1","port":2525,"from":"a@b","to":"c@d","subject":"s","body":"m"})", 0, ""},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","attach":["/x","/y"],"auth":"cram-md5","user":"u",)"
               R"("password-file":"/f","port":"25"})",
       0, ""},
      {"mail", R"({"from":"a@b","to":"c@d"})", ORV_OUTBOX_BAD_PAYLOAD, "server is missing"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","password":"x"})", ORV_OUTBOX_BAD_PAYLOAD,
       "\"password\" is not kept in the outbox"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","port":70000})", ORV_OUTBOX_BAD_PAYLOAD, "port takes 1..65535"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","port":-1})", ORV_OUTBOX_BAD_PAYLOAD, "port"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","port":2.5})", ORV_OUTBOX_BAD_PAYLOAD, "port"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","auth":"ntlm"})", ORV_OUTBOX_BAD_PAYLOAD,
       "auth takes auto, none, login, plain, cram-md5, xoauth2 or oauthbearer"},
      {"mail", R"({"server":"h","from":"a@b","to":["c@d","e@f"],"tls":"starttls","cacert":"/ca.pem"})", 0, ""},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","attach":[1]})", ORV_OUTBOX_BAD_PAYLOAD,
       "attach must be an array of strings"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","fax":"e@f"})", ORV_OUTBOX_BAD_PAYLOAD,
       "no field 'fax' for mail"},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","ttl":60})", 0, ""},
      {"mail", R"({"server":"h","from":"a@b","to":"c@d","body":"\u00ff"})", 0, ""},
      {"mail", R"(["server"])", ORV_OUTBOX_BAD_PAYLOAD, "must be a JSON object"},
      {"mail", R"({"server":)", ORV_OUTBOX_BAD_PAYLOAD, "not JSON"},
      {"mail", R"({"server":[[[[[[[[[["h"]]]]]]]]]]})", ORV_OUTBOX_BAD_PAYLOAD, "nested deeper"},
      {"web", R"({"url":"http://127.0.0.1:18080/x","post":"a=1","header":"X-A: 1"})", 0, ""},
      {"web", R"({"url":"https://h/","proxy":"socks5","proxy-host":"p","proxy-port":1080,"proxy-password-env":"PW"})",
       0, ""},
      {"web", R"({"method":"GET"})", ORV_OUTBOX_BAD_PAYLOAD, "url is missing"},
      {"web", R"({"url":"ftp://h/"})", ORV_OUTBOX_BAD_PAYLOAD, "http:// or https://"},
      {"web", R"({"url":"http://h/","proxy-password":"x"})", ORV_OUTBOX_BAD_PAYLOAD, "is not kept"},
      {"web", R"({"url":"http://h/","data":"a","json_data":"{}"})", ORV_OUTBOX_BAD_PAYLOAD, "give one of"},
      {"trap", R"({"to":"127.0.0.1","specific":7,"body":["a","b"]})", 0, ""},
      {"trap2", R"({"to":"127.0.0.1","suffix":"141.0.7","body":"m"})", 0, ""},
      {"trap2", R"({"to":"127.0.0.1","body":"m"})", ORV_OUTBOX_BAD_PAYLOAD, "give one of specific N and suffix S"},
      {"trap3", R"({"to":"127.0.0.1","specific":1,"body":"m"})", ORV_OUTBOX_BAD_PAYLOAD, "user U is missing"},
      {"inform", R"({"to":"127.0.0.1","specific":1,"body":"m","version":"1"})", ORV_OUTBOX_BAD_PAYLOAD,
       "an inform needs version 2c or 3"},
      {"popup", R"({"to":"DESK12","body":"hi"})", 0, ""},
      {"page", R"({"phone":"9,5551234","body":"1234#","port":0})", 0, ""},
      {"event", R"({"source":"App","type":"warning","body":"m"})", 0, ""},
      {"event", R"({"body":"m","type":"fatal"})", ORV_OUTBOX_BAD_PAYLOAD, "type takes error, "},
      {"im", R"({"network":"icq","from":"12345","to":"67890","password-env":"PW","body":"m"})", 0, ""},
      {"im", R"({"network":"jabber","from":"a","to":"b","body":"m"})", ORV_OUTBOX_BAD_PAYLOAD,
       "network takes msn, icq or aim"},
      {"print", R"({"printer":"q","column":["A:1","B:2"],"row":["x|y"]})", 0, ""},
      {"print", R"({"printer":"q","column":["A"]})", ORV_OUTBOX_BAD_PAYLOAD, "TITLE:WIDTH"},
      {"fax", R"({})", ORV_OUTBOX_BAD_CHANNEL, "no channel \"fax\""},
  };
  for (const Case& c : kCases) {
    CNotification n;
    std::string error;
    EXPECT_EQ(CNotification::Parse(c.channel, c.payload, &n, &error), c.code) << c.payload << " -> " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.payload << " -> " << error;
  }
}

// Mail fills in port 25 when none is given and adds the recipient. Web keeps scheme, host and port
// and drops the path and query. A trap goes under the prefix snmp, shows no port if the payload
// has none, and puts an IPv6 address in brackets so that a port after it can be told apart.
TEST(Request, DestinationNamesTheServerAndPort) {
  const Case kCases[] = {
      {"mail", R"({"server":"smtp.example.org","from":"a@b","to":"c@d"})", 0, "mail:smtp.example.org:25:c@d"},
      {"mail", R"({"server":"h","port":2525,"from":"a@b","to":"c@d"})", 0, "mail:h:2525:c@d"},
      {"web", R"({"url":"http://h:8080/x?y"})", 0, "web:http://h:8080"},
      {"trap", R"({"to":"192.0.2.1","body":"m"})", 0, "snmp:192.0.2.1"},
      {"trap", R"({"to":"::1","port":1162,"body":"m"})", 0, "snmp:[::1]:1162"},
  };
  for (const Case& c : kCases) {
    CNotification n;
    std::string error;
    ASSERT_EQ(CNotification::Parse(c.channel, c.payload, &n, &error), 0) << error;
    // Compared whole, unlike the error texts above, because a change anywhere in this text would
    // change which items count as having the same destination.
    EXPECT_EQ(n.Destination(), c.reason);
  }
}

// Parsing and fetching a secret are separate steps: Parse accepts a payload whose file is absent
// or whose variable is unset, and the failure comes from Secret. A payload with no reference at
// all is no failure: Secret answers true and gives an empty text.
TEST(Request, ReadsSecretsByReferenceOnly) {
  orvtest::TempDir dir;
  // The secret is the first line without its CR LF, so this file must yield s3cret and nothing of
  // the second line.
  orvtest::WriteFile(dir.File("pw"), "s3cret\r\nsecond line\n");
  ::setenv("ORV_TEST_OUTBOX_PW", "from-env", 1);
  struct SecretCase {
    // A string and not a pointer, because two of the rows are put together at run time from the
    // path of the temporary directory.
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
    ASSERT_EQ(CNotification::Parse("mail", c.payload, &n, &error), 0) << error;
    EXPECT_EQ(n.Secret("password", &secret, &error), c.ok) << c.payload;
    // Checked after a failure too: secret is a new string for every row and must still be empty
    // when Secret answers false.
    EXPECT_EQ(secret, c.secret);
  }
}

}  // namespace
