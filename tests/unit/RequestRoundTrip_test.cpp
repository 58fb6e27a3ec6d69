// One request, every form: read from the command line's options ('orvnotify outbox add
// CHANNEL ...' stores the request the direct command would deliver), written as JSON,
// read back, turned into a destination URL (plus the keys no URL of its channel carries)
// and back gives the same request, for every channel.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify.h"
#include "source/request/Request.hpp"
#include "source/request/UrlScheme.hpp"
#include "support/TestEnv.hpp"

namespace {

// Callback for ORVOutboxList: context is the vector handed over with it, and one pair is appended
// per item. The texts are copied into strings, so the pairs don't depend on how long item stays
// valid. The test needs every item, so the 0 has to let the listing go on.
int KeepPayload(void* context, const ORV_OutboxItem* item) {
  auto* out = static_cast<std::vector<std::pair<std::string, std::string>>*>(context);
  out->emplace_back(item->channel, item->payload);
  return 0;
}

// Every field means the same in both: its value, its default, or its secret reference.
void ExpectSameRequest(const CRequest& a, const CRequest& b, const std::string& what) {
  // Compared first because the field table below comes from a's channel and is then used to read
  // both requests. A failed ASSERT leaves just this helper, so the calling test goes on with its
  // next step.
  ASSERT_EQ(a.Channel(), b.Channel()) << what;
  const RequestChannel& spec = a.Spec();
  for (size_t i = 0; i < spec.fieldCount; ++i) {
    const std::string name = spec.fields[i].name;
    if (spec.fields[i].kind == FieldKind::kList)
      EXPECT_EQ(a.List(name), b.List(name)) << what << ": " << name;
    else
      EXPECT_EQ(a.Text(name), b.Text(name)) << what << ": " << name;
    // Asked of every field in the table, secret or not: for a field named password this reads
    // password_file and password_env. A reference lost on the way shows here even when the plain
    // values are equal because both are empty.
    for (const char* suffix : {"_file", "_env"}) EXPECT_EQ(a.Text(name + suffix), b.Text(name + suffix)) << what;
  }
}

// Works in two passes: the first stores every command in one outbox through the command-line
// program, the second takes the stored items through JSON and then through a URL. Both comparisons
// are made against the request read from the store, so a field lost in the JSON step can't go
// unnoticed in the URL step.
TEST(RequestRoundTrip, OptionsJsonUrlAndBackAreTheSameRequest) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("pw"), "secret\n");
  const std::string pw = dir.File("pw"), store = dir.File("outbox.db");
  // Pieces of shell command line: the single quotes group words for the shell and don't reach the
  // program, and PW is replaced below by the path of the password file. The expected item count is
  // taken from this array, so a new entry needs no other change.
  const char* const kCommands[] = {
      "mail --server 127.0.0.1:2525 --from 'Ops <ops@x.test>' --to a@x.test --to 'b@x.test,c@x.test' "
      "--subject 'Disk full' -a /etc/hostname --user ops --password-file PW --auth plain --charset iso-8859-1 "
      "'the body, with a comma'",
      "mail --server mail.x.test --port 465 --from a@x.test --to b@x.test --cacert PW --tls implicit --timeout 9 x",
      "mail --server [::1]:587 --from a@x.test --to b@x.test --tls x",
      "mail --server 127.0.0.1:2525 --from a@x.test --to b@x.test --severity critical x",
      // OAuth2: a grant, a token file and a command, kept as where the token comes from
      "mail --server 127.0.0.1:2525 --from a@x.test --to b@x.test --user ops --auth xoauth2 "
      "--oauth-token-url http://127.0.0.1:9/token --oauth-client-id cid --oauth-client-secret-file PW "
      "--oauth-refresh-token-file PW --oauth-scope 'mail.send offline' x",
      "mail --server 127.0.0.1 --from a@x.test --to b@x.test --user ops --auth oauthbearer --oauth-token-file PW x",
      "mail --server 127.0.0.1 --from a@x.test --to b@x.test --user ops --oauth-token-command 'cat PW' x",
      "mail --server 127.0.0.1 --from a@x.test --to b@x.test --user ops --auth auto --oauth-provider microsoft "
      "--oauth-client-id cid --oauth-refresh-token-file PW x",
      "web --json-data '{\"a\":1}' --cacert PW -H 'X-Key: 1' -H 'X-Other: 2' --header-file 'X-File: PW' --user u --password-file PW "
      "'https://hooks.x.test:8443/alert?team=ops'",
      "web -d 'a=1&b=2' -X POST --timeout 5 --bearer-env TOKEN http://127.0.0.1:18080/cgi-bin/echo.cgi",
      "trap --to 127.0.0.1 --port 1162 --community private --specific 7 'first text' 'second text'",
      "trap2 --to ::1 --suffix 141.0.9 --enterprise .1.3.6.1.4.1.99 'one text'",
      "trap3 --to 127.0.0.1 --user ops --auth sha256 --auth-password-file PW --priv aes --priv-password-file PW "
      "--specific 3 'v3 text'",
      "inform --to 127.0.0.1 --community public --retries 2 --timeout 3 --specific 1 'an inform'",
      "inform --to 127.0.0.1 --v3 --user ops --auth-password-file PW --suffix 141.0.2 'a v3 inform'",
      // typed bindings: v1 fields, a trap OID of its own, the MIB's notification
      "trap --to 127.0.0.1 --var .1.3.6.1.2.1.1.5.0 s 'a, name' --var .1.3.6.1.4.1.99.1 i -5 "
      "--enterprise .1.3.6.1.4.1.99 --generic 6 --specific 2 'typed text'",
      "trap2 --to 127.0.0.1 --trap-oid .1.3.6.1.4.1.99.0.1 --var .1.3.6.1.4.1.99.2 x 0a1b 'one text'",
      "trap --version 3 --inform --user ops --auth-password-file PW --to 127.0.0.1 --typed --severity error "
      "--source db1 --event-id 7 'title'",
      "popup --to DESK12 --from monitor 'pop-up text'",
      "popup --to 10.1.2.3 --timeout 7 --severity warning 'pop-up text'",
      "trap2 --to 127.0.0.1 --specific 4 --severity error --timeout 9 'with a severity'",
      "web --severity info http://127.0.0.1:18080/",
      "page --port 2 --wait 5 9,5551234 1234#",
      "print --printer ops-laser --title Report --column Host:1 --column Text:3 --row 'h1|disk' --no-frame --index",
      "event --source billing --type error --category 3 --id 0x10 --server logs.x.test 'an event'",
      "event 'a local event'",
      "event --severity critical --server 127.0.0.1:514 --timeout 3 'a critical event'",
      "event --source app -p local3.err --server 127.0.0.1:6514 --transport tls --cacert PW --cert PW --key PW "
      "--rfc3164 --one-record 'two\nlines'",
      "im --network msn --from a@x.test --to 'b@x.test;c@x.test' --password-file PW --server 127.0.0.1 --port 1863 "
      "'hello'",
      "im --network icq --from 12345 --to 678 --password-env ICQ_PW --proxy socks5 --proxy-host 127.0.0.1 "
      "--proxy-port 1080 --proxy-user pu --proxy-password-file PW --charset gbk 'hi'",
  };
  // The loop variable is a string of its own, so putting in the path leaves kCommands as written
  // for the messages of the second pass.
  for (std::string command : kCommands) {
    for (size_t at = command.find("PW"); at != std::string::npos; at = command.find("PW", at)) command.replace(at, 2, pw);
    std::string out;
    // The variable set before the program's name points it at the store that is listed afterwards.
    // Standard input is empty, so a command can't wait for the test's own input, and standard
    // error is joined to out so that a failure can be explained.
    ASSERT_EQ(orvtest::RunCommand("ORVNOTIFY_OUTBOX=" + store + " " + orvtest::CliPath() + " outbox add " + command +
                                      " </dev/null 2>&1",
                                  &out),
              0)
        << command << ": " << out;
  }
  std::vector<std::pair<std::string, std::string>> items;
  ASSERT_EQ(ORVOutboxList(store.c_str(), "queued", KeepPayload, &items), ORV_OK);
  // Guards the index into kCommands in the loop below. That text is used in messages alone, and
  // they name the right command as long as items are listed in the order they were added.
  ASSERT_EQ(items.size(), sizeof kCommands / sizeof kCommands[0]);
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string what = kCommands[i];
    CRequest fromOptions, fromJson, fromUrl;
    std::string error;
    ASSERT_EQ(CRequest::Parse(items[i].first, items[i].second, &fromOptions, &error), 0) << what << ": " << error;
    ASSERT_EQ(CRequest::Parse(fromOptions.Channel(), fromOptions.JsonText(false), &fromJson, &error), 0) << error;
    ExpectSameRequest(fromOptions, fromJson, what + " (JSON)");
    std::string rest;
    const std::string url = UrlFromRequest(fromJson, true, &rest);
    ASSERT_FALSE(url.empty()) << what;
    ASSERT_EQ(RequestFromUrl(url, &fromUrl, &error), 0) << url << ": " << error;
    // The leftover keys go into the request that the URL has already begun, so the URL has to be
    // read first. rest must hold JSON even when no key is left over, because parse throws on an
    // empty text.
    ASSERT_EQ(fromUrl.SetJsonObject(nlohmann::json::parse(rest), true, &error), 0) << url << " " << rest << ": " << error;
    // Comes last because the request is whole only once the URL and the leftover keys are both in
    // it.
    ASSERT_EQ(fromUrl.Check(&error), 0) << url << ": " << error;
    ExpectSameRequest(fromOptions, fromUrl, what + " -> " + url + " " + rest);
  }
}

}  // namespace
