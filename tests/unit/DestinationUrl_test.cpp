// Destination URLs: every scheme with its options, percent-encoding, IPv6 literals and
// every malformed form with its message, as a table of URL -> request keys (or refusal).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify_send.h"
#include "source/request/DestinationUrl.hpp"
#include "source/request/UrlScheme.hpp"

namespace {

struct Case {
  const char* url;
  int code;
  const char* expect;  // the request's keys as JSON (code 0), else part of the message
};

TEST(DestinationUrl, EverySchemeAndItsOptions) {
  const Case kCases[] = {
      // mail: STARTTLS on 587 unless tls=none; smtps implicit on 465; user and password decoded
      {"smtp://mail.example.test/?from=a@example.test&to=b@example.test", 0,
       R"({"from":"a@example.test","port":587,"server":"mail.example.test","tls":"starttls","to":["b@example.test"]})"},
      {"smtp://127.0.0.1:2525/?from=a@x.test&to=b@x.test,c@x.test&tls=none&cacert=/ca.pem", 0,
       R"({"cacert":"/ca.pem","from":"a@x.test","port":2525,"server":"127.0.0.1","tls":"none","to":["b@x.test","c@x.test"]})"},
      {"smtps://alerts%40x.test:p%3Ass%2Fw%25rd@mail.x.test/?from=a@x.test&to=b@x.test", 0,
       R"({"from":"a@x.test","password":"p:ss/w%rd","port":465,"server":"mail.x.test","tls":"implicit","to":["b@x.test"],"user":"alerts@x.test"})"},
      {"SMTP://[::1]:25/?from=a@x.test&to=b@x.test&subject=Disk%20full%20%E2%9C%93", 0,
       R"({"from":"a@x.test","port":25,"server":"::1","subject":"Disk full ✓","tls":"starttls","to":["b@x.test"]})"},
      {"smtp://h/?from=a@x.test&to=b@x.test&password_file=/run/pw&auth=plain&timeout=9", 0,
       R"({"auth":"plain","from":"a@x.test","password_file":"/run/pw","port":587,"server":"h","timeout":9,"tls":"starttls","to":["b@x.test"]})"},
      {"smtp://ops@h/?from=a@x.test&to=b@x.test&auth=xoauth2&oauth_token_url=http%3A%2F%2F127.0.0.1%3A9%2Ft"
       "&oauth_client_id=c&oauth_refresh_token_file=/r&oauth_scope=mail%20offline", 0,
       R"({"auth":"xoauth2","from":"a@x.test","oauth_client_id":"c","oauth_refresh_token_file":"/r","oauth_scope":"mail offline","oauth_token_url":"http://127.0.0.1:9/t","port":587,"server":"h","tls":"starttls","to":["b@x.test"],"user":"ops"})"},
      {"smtp://ops@h/?from=a@x.test&to=b@x.test&auth=oauthbearer&oauth_token_command=cat%20%2Frun%2Ft", 0,
       R"({"auth":"oauthbearer","from":"a@x.test","oauth_token_command":"cat /run/t","port":587,"server":"h","tls":"starttls","to":["b@x.test"],"user":"ops"})"},
      // web: the URL is the target, its query string included
      {"https://hooks.x.test:8443/alert?team=ops&x=%20", 0, R"({"url":"https://hooks.x.test:8443/alert?team=ops&x=%20"})"},
      {"http://[::1]/n", 0, R"({"url":"http://[::1]/n"})"},
      // SNMP
      {"snmp://127.0.0.1/", 0, R"({"to":"127.0.0.1"})"},
      {"snmp://private@[fe80::1]:1162/?version=2c", 0,
       R"({"community":"private","port":1162,"to":"fe80::1","version":"2c"})"},
      {"snmp://h/?version=2c&suffix=141.0.7&enterprise=.1.3.6.1.4.1.99", 0,
       R"({"enterprise":".1.3.6.1.4.1.99","suffix":"141.0.7","to":"h","version":"2c"})"},
      {"snmpv3://ops@h/?auth=sha256&auth_password_env=A&priv=aes&priv_password_file=/p", 0,
       R"({"auth":"sha256","auth_password_env":"A","priv":"aes","priv_password_file":"/p","to":"h","user":"ops","version":"3"})"},
      {"inform://public@h:10162/?retries=1&timeout=2", 0,
       R"({"community":"public","inform":true,"port":10162,"retries":1,"timeout":2,"to":"h","version":"2c"})"},
      {"inform://ops@h/?version=3&specific=4", 0, R"({"inform":true,"specific":4,"to":"h","user":"ops","version":"3"})"},
      // typed bindings: an item's own comma is %2C; a trap OID of its own needs no suffix
      {"snmp://h/?var=.1.3.6.1.4.1.99.1%20i%20-5,.1.3.6.1.4.1.99.2%20s%20a%2Cb&enterprise=.1.3.6.1.4.1.99&generic=0", 0,
       R"({"enterprise":".1.3.6.1.4.1.99","generic":0,"to":"h","var":[".1.3.6.1.4.1.99.1 i -5",".1.3.6.1.4.1.99.2 s a,b"]})"},
      {"snmp://h/?version=2c&trap_oid=.1.3.6.1.4.1.99.0.1&var=.1.3.6.1.4.1.99.3%20t%20100", 0,
       R"({"to":"h","trap_oid":".1.3.6.1.4.1.99.0.1","var":[".1.3.6.1.4.1.99.3 t 100"],"version":"2c"})"},
      {"inform://public@h/?typed=1&severity=critical&source=db1&event_id=9", 0,
       R"({"community":"public","event_id":9,"inform":true,"severity":"critical","source":"db1","to":"h","typed":true,"version":"2c"})"},
      // the other channels
      {"popup://DESK12/?from=monitor", 0, R"({"from":"monitor","to":"DESK12"})"},
      {"page://9,5551234/?port=2&wait=5", 0, R"({"phone":"9,5551234","port":2,"wait":5})"},
      {"print://ops-laser/?column=Time:1,Text:4&no_frame=1", 0,
       R"({"column":["Time:1","Text:4"],"no_frame":true,"printer":"ops-laser"})"},
      {"event:///?source=billing&type=error&id=0x10", 0, R"({"id":16,"source":"billing","type":"error"})"},
      {"event://logs.x.test/?source=b", 0, R"({"server":"logs.x.test","source":"b"})"},
      {"msn://a%40x.test@/?to=b@x.test;c@x.test&password_env=PW", 0,
       R"({"from":"a@x.test","network":"msn","password_env":"PW","to":"b@x.test;c@x.test"})"},
      {"icq://12345@127.0.0.1:5190/?to=678", 0, R"({"from":"12345","network":"icq","port":5190,"server":"127.0.0.1","to":"678"})"},
      {"aim://bot@/?to=desk&proxy=socks5&proxy_host=127.0.0.1&proxy_port=1080", 0,
       R"({"from":"bot","network":"aim","proxy":"socks5","proxy_host":"127.0.0.1","proxy_port":1080,"to":"desk"})"},
  };
  for (const Case& c : kCases) {
    CRequest request;
    std::string error;
    ASSERT_EQ(RequestFromUrl(c.url, &request, &error), c.code) << c.url << ": " << error;
    nlohmann::json keys;
    ASSERT_EQ(request.ToJson(false, false, &keys, &error), 0) << error;
    EXPECT_EQ(keys, nlohmann::json::parse(c.expect)) << c.url;
  }
}

TEST(DestinationUrl, MalformedFormsNameWhatIsWrong) {
  const Case kCases[] = {
      {"mail.example.test", ORV_DEST_BAD_URL, "not a URL (SCHEME://...)"},
      {"://h/", ORV_DEST_BAD_URL, "not a URL"},
      {"fax://h/", ORV_DEST_UNKNOWN_SCHEME, "no channel has the URL scheme 'fax'"},
      {"smtp://h:0/?to=a", ORV_DEST_BAD_URL, "the port '0' is not 1..65535"},
      {"smtp://h:99999/", ORV_DEST_BAD_URL, "the port '99999' is not 1..65535"},
      {"smtp://h:/", ORV_DEST_BAD_URL, "the port '' is not 1..65535"},
      {"smtp://h:25x/", ORV_DEST_BAD_URL, "the port '25x'"},
      {"smtp://[::1/", ORV_DEST_BAD_URL, "lacks its ']'"},
      {"smtp://[zz]/", ORV_DEST_BAD_URL, "not an IPv6 address"},
      {"smtp://[::1]x/", ORV_DEST_BAD_URL, "unexpected text after the IPv6 address"},
      {"smtp://h/?to=%G1", ORV_DEST_BAD_URL, "bad percent-encoding in the query"},
      {"smtp://h/?to=a%2", ORV_DEST_BAD_URL, "bad percent-encoding"},
      {"smtp://u%zz@h/", ORV_DEST_BAD_URL, "bad percent-encoding in the user"},
      {"smtp://u:s3cr3t%zz@h/", ORV_DEST_BAD_URL, "bad percent-encoding in the password"},
      {"smtp://h/?=x", ORV_DEST_BAD_URL, "a query option without a name"},
      {"smtp://h/ x", ORV_DEST_BAD_URL, "no spaces or control characters"},
      {"smtp://h/#frag", ORV_DEST_BAD_URL, "no #fragment"},
      {"smtp://h/inbox?to=a", ORV_DEST_BAD_URL, "smtp: URLs take no path"},
      {"smtp://h/?bcc2=a", ORV_DEST_BAD_FIELD, "no field 'bcc2' for mail"},
      {"smtp://h/?port=x", ORV_DEST_BAD_FIELD, "port takes 1..65535"},
      {"smtp://h/?tls=maybe", ORV_DEST_BAD_FIELD, "tls takes starttls, implicit or none"},
      {"smtp://h/?from=a&from=b", ORV_DEST_BAD_URL, "'from' is given twice"},
      {"snmp://u:pw@h/", ORV_DEST_BAD_URL, "snmp: URLs take no password"},
      {"popup://h:139/", ORV_DEST_BAD_URL, "popup: URLs take no port"},
      {"snmp://h/?version=4", ORV_DEST_BAD_FIELD, "version takes 1, 2c or 3"},
      {"snmp://h/?severity=loud", ORV_DEST_BAD_FIELD, "severity takes emergency, alert"},
      {"snmp://h/?generic=7", ORV_DEST_BAD_FIELD, "generic takes 0..6"},
      {"smtp://h/?auth=oauth3", ORV_DEST_BAD_FIELD, "auth takes auto, none"},
      {"event://h/?source=x&type=fatal", ORV_DEST_BAD_FIELD, "type takes error, warning"},
  };
  for (const Case& c : kCases) {
    CRequest request;
    std::string error;
    EXPECT_EQ(RequestFromUrl(c.url, &request, &error), c.code) << c.url << ": " << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.url << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    EXPECT_EQ(error.find("s3cr3t"), std::string::npos) << "no password in it: " << error;
  }
}

// A URL that parses and checks, but whose channel still wants a field.
TEST(DestinationUrl, MissingRequiredFieldsAreNamed) {
  const Case kCases[] = {
      {"smtp://h/?from=a@x.test", ORV_DEST_MISSING_FIELD, "to is missing"},
      {"smtp://h/?to=a@x.test", ORV_DEST_MISSING_FIELD, "from is missing"},
      {"snmpv3://h/", ORV_DEST_MISSING_FIELD, "user U is missing"},
      {"snmpv3://u@h/?auth=sha", ORV_DEST_MISSING_FIELD, "auth_password_file is missing"},
      {"msn://a@/", ORV_DEST_MISSING_FIELD, "to is missing"},
      {"print:///", ORV_DEST_MISSING_FIELD, "printer is missing"},
      // what the table cannot say about typed bindings and OAuth2 token sources
      {"snmp://h/?var=.1.3.6%20i%20x", ORV_DEST_BAD_FIELD, "var .1.3.6 i 'x': i takes an INTEGER"},
      {"snmp://h/?var=1.3.6%20q%201", ORV_DEST_BAD_FIELD, "unknown type 'q'"},
      {"snmp://h/?source=db1", ORV_DEST_BAD_FIELD, "need typed"},
      {"snmp://h/?version=2c&typed=1&trap_oid=.1.3.6.1.4.1.99.0.1", ORV_DEST_BAD_FIELD, "sends the MIB's notification"},
      {"snmp://h/?trap_oid=.1.3.6.1.4.1.99.0.1", ORV_DEST_BAD_FIELD, "trap_oid needs version 2c or 3"},
      {"smtp://u@h/?from=a@x.test&to=b@x.test&oauth_token_url=http%3A%2F%2F127.0.0.1%2Ft", ORV_DEST_MISSING_FIELD,
       "oauth_client_id is missing"},
      {"smtp://u@h/?from=a@x.test&to=b@x.test&oauth_token_file=/t&oauth_token_command=cat", ORV_DEST_BAD_FIELD,
       "give one OAuth2 token source"},
  };
  for (const Case& c : kCases) {
    CRequest request;
    std::string error;
    ASSERT_EQ(RequestFromUrl(c.url, &request, &error), 0) << c.url << ": " << error;
    ASSERT_EQ(CompleteUrlRequest(c.url, &request, &error), 0) << c.url << ": " << error;
    EXPECT_EQ(request.Check(&error), c.code) << c.url << ": " << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.url << ": " << error;
  }
}

TEST(DestinationUrl, PasswordsAreMaskedWhereTheyAreShown) {
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      {"smtps://u:secret@h/?to=a", "smtps://u:****@h/?to=a"},
      {"smtps://u@h/?to=a", "smtps://u@h/?to=a"},
      {"https://h/p?user=a:b@c", "https://h/p?user=a:b@c"},
      {"ops-mail", "ops-mail"},
  };
  for (const auto& c : kCases) EXPECT_EQ(MaskUrlPassword(c.in), c.out) << c.in;
  // Where a URL does not parse, what could be a secret is masked all the same.
  const struct {
    const char* in;
    const char* out;
  } kUnparsed[] = {
      {"smtp://u:s3cr%zz@h/?to=a", "smtp://u:****@h/?to=a"},
      {"smtp://h/?password=s3cr3t&to=%zz", "smtp://h/?password=****&to=%zz"},
      {"fax://h/?token=s3cr3t", "fax://h/?token=****"},
      {"slack://T/B/s3cr3t?to=%zz", "slack://****"},
      {"tgram://1:s3cr3t/5?x=1", "tgram://****"},
  };
  for (const auto& c : kUnparsed) EXPECT_EQ(MaskedUnparsedUrl(c.in), c.out) << c.in;
  CRequest request;
  std::string error;
  ASSERT_EQ(RequestFromUrl("smtps://u:s%40cret@h/?from=a@x.test&to=b@x.test", &request, &error), 0) << error;
  EXPECT_EQ(UrlFromRequest(request, false).find("s%40cret"), std::string::npos);
  EXPECT_NE(UrlFromRequest(request, true).find("u:s%40cret@h"), std::string::npos) << UrlFromRequest(request, true);
  EXPECT_EQ(request.JsonText(true).find("s@cret"), std::string::npos) << request.JsonText(true);
}

}  // namespace
