// orvnotify mail with XOAUTH2 and OAUTHBEARER against Dovecot's submission server, whose
// oauth2 passdb asks the peer's loopback introspection endpoint about every token; the
// same endpoint grants the tokens (client_credentials, refresh_token, device_code). The
// outcome is read from the exit status, the failure line, the endpoint's request log and
// the messages Dovecot relayed to the peer's sink.
// peers: dovecot
// locks: dovecot
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>

#include <cstdlib>
#include <vector>

#include "support/MailCheck.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string Cli() { return std::getenv("ORVNOTIFY_CLI") ? std::getenv("ORVNOTIFY_CLI") : "orvnotify"; }
// Looks up a value published by the dovecot peer, such as a port, a URL or the client's secret.
std::string Peer(const std::string& name) { return orvtest::PeerValue("dovecot", name); }

// A POST of JSON to the endpoint's admin interface; its answer.
std::string Admin(const std::string& path, const std::string& json = "{}") {
  std::string out;
  // The URL and the JSON reach Python as arguments in single quotes, so neither may contain one.
  // Giving urllib a data argument makes the request a POST. The status is not checked: if the
  // request fails, Python prints no answer, Member then finds no key and returns an empty string.
  orvtest::RunCommand("python3 -c 'import sys, urllib.request; print(urllib.request.urlopen("
                      "urllib.request.Request(sys.argv[1], data=sys.argv[2].encode()), timeout=10).read().decode())' '" +
                          Peer("admin_url") + path + "' '" + json + "'",
                      &out);
  return out;
}

std::string AdminGet(const std::string& path) {
  std::string out;
  // Without a data argument urllib sends a GET, so this reads from the endpoint where Admin posts
  // to it.
  orvtest::RunCommand("python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], "
                      "timeout=10).read().decode())' '" + Peer("admin_url") + path + "'",
                      &out);
  return out;
}
std::string AdminLog() { return AdminGet("/log"); }

// Every access and refresh token the endpoint has minted since its reset.
std::vector<std::string> Minted() {
  const std::string list = AdminGet("/tokens");
  std::vector<std::string> tokens;
  // Collects the text between each pair of quotes. For ["at-1", "rt-2"] the first round finds the
  // quotes around at-1 and stores it; moving at to the closing quote makes the next search start
  // behind it, so the comma between two tokens is not taken for a token. Escaped quotes are not
  // handled.
  for (size_t at = list.find('"'); at != std::string::npos; at = list.find('"', at + 1)) {
    const size_t end = list.find('"', at + 1);
    // An opening quote without a partner means a cut-off answer; what was collected so far is
    // returned.
    if (end == std::string::npos) break;
    tokens.push_back(list.substr(at + 1, end - at - 1));
    at = end;
  }
  return tokens;
}

// The value of "key" in a one-member JSON answer such as {"access_token": "at-1-..."}.
std::string Member(const std::string& json, const std::string& key) {
  // The match needs exactly one space after the colon, the way Python's json module writes it by
  // default, and a string as the value.
  const size_t at = json.find("\"" + key + "\": \"");
  if (at == std::string::npos) return "";
  // The 5 stands for the characters around the key: its two quotes, the colon, the space and the
  // value's opening quote. For access_token, 12 letters, the value starts 17 characters after at.
  const size_t start = at + key.size() + 5;
  return json.substr(start, json.find('"', start) - start);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Whether a message whose text holds token reached the sink.
bool Relayed(const std::string& token) {
  // A sink directory that cannot be opened counts as "not relayed", so a caller that waits simply
  // tries again.
  DIR* dir = ::opendir(Peer("sink_dir").c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Only names ending in .eml with something before the ending are read. The loop goes on after
    // a match, so the directory is closed in one place.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".eml") == 0 &&
        orvtest::ReadFile(Peer("sink_dir") + "/" + name).find(token) != std::string::npos)
      found = true;
  }
  ::closedir(dir);
  return found;
}

class MailOAuth : public ::testing::Test {
 protected:
  // The reset empties the endpoint's request log and token list and undoes state set by an earlier
  // test. The tests count grants and logins exactly, so leftovers would break them.
  void SetUp() override {
    Admin("/reset");
    orvtest::WriteFile(m_dir.File("secret"), Peer("client_secret") + "\n");
  }

  // The mail command with its environment: a private token cache, no proxy.
  std::string Mail(const std::string& token, const std::string& options) const {
    // The token stands in both the subject and the text, and Relayed searches the whole message
    // for it. The string begins with an assignment, so a caller can put further variables in
    // front, and options may hold a shell redirection.
    return "XDG_CACHE_HOME=" + m_dir.File("cache") + " " + Cli() + " mail --server 127.0.0.1 --port " + Peer("port") +
           " --from orv@orv.test --to ops@orv.test --subject 'OAuth " + token + "' --user " + Peer("user") + " " +
           options + " 'text " + token + "'";
  }
  // Options for getting a token from the endpoint. As they stand they lead to a client_credentials
  // grant; a refresh token file passed in extra turns it into a refresh grant.
  std::string Grant(const std::string& extra = "") const {
    return "--oauth-token-url " + Peer("token_url") + " --oauth-client-id " + Peer("client_id") +
           " --oauth-client-secret-file " + m_dir.File("secret") + " " + extra;
  }
  // Each call overwrites the same file, so within a test only the token written last can be used
  // through the returned path.
  std::string TokenFile(const std::string& token) const {
    orvtest::WriteFile(m_dir.File("token"), token + "\n");
    return m_dir.File("token");
  }

  // GoogleTest builds a new fixture object for each test, so the token cache, the secret and the
  // outbox are not shared between tests. Cases inside one test do share them and must clear what
  // they need fresh.
  orvtest::TempDir m_dir;
};

TEST_F(MailOAuth, EachMechanismAndEachTokenSource) {
  struct Case {
    const char* name;
    std::string options;  // %T: a token file, %E: an environment token
    const char* mechanism;
  };
  // Issued through the admin interface and handed to the command ready-made, so none of the rows
  // needs a grant.
  const std::string live = Member(Admin("/issue"), "access_token");
  ASSERT_FALSE(live.empty());
  const std::string file = TokenFile(live);
  const Case cases[] = {
      {"xoauth2", "--auth xoauth2 --oauth-token-file " + file, "XOAUTH2"},
      {"oauthbearer", "--auth oauthbearer --oauth-token-file " + file, "OAUTHBEARER"},
      {"auto", "--oauth-token-file " + file, "OAUTHBEARER"},
      {"stdin", "--auth xoauth2 --oauth-token-file - < " + file, "XOAUTH2"},
      {"command", "--auth xoauth2 --oauth-token-command 'cat " + file + "'", "XOAUTH2"},
      {"environment", "--auth oauthbearer", "OAUTHBEARER"},
  };
  for (const Case& c : cases) {
    const std::string token = orvtest::UniqueToken(c.name);
    std::string out;
    // This row's options name no token source, so the variable is the only place the token can
    // come from. The other rows run without it and must use their option.
    const std::string env = std::string(c.name) == "environment" ? "ORVNOTIFY_OAUTH_TOKEN=" + live + " " : "";
    // In the stdin row the redirection ends up before the message text. The shell takes it out
    // wherever it stands, so the text remains the last argument.
    EXPECT_EQ(orvtest::RunCommand(env + Mail(token, c.options) + " 2>&1", &out), 0) << c.name << ": " << out;
    // The exit status reports what the submission server answered; the message may reach the sink
    // a little later, hence the wait.
    EXPECT_TRUE(orvtest::WaitUntil([&] { return Relayed(token); })) << c.name;
  }
  const std::string log = orvtest::ReadFile(Peer("log"));
  EXPECT_NE(log.find("method=XOAUTH2"), std::string::npos);
  EXPECT_NE(log.find("method=OAUTHBEARER"), std::string::npos);
}

TEST_F(MailOAuth, GrantedTokenIsCachedPrivatelyAndReusedUntilItNearlyExpires) {
  struct Case {
    int expiresIn;
    // With 3600 s the first message's token is still good for the second, so one grant is enough.
    // With 45 s the token is already inside the 60 s margin when it arrives, so each message needs
    // its own and there are two.
    size_t grants;  // for two messages
  };
  // A token within 60 s of its expiry is not handed out again.
  for (const Case& c : {Case{3600, 1}, Case{45, 2}}) {
    Admin("/reset");
    Admin("/state", "{\"expires_in\": " + std::to_string(c.expiresIn) + "}");
    // Without this the second case would find the first case's token, good for an hour, and make
    // no grant at all.
    orvtest::RunCommand("rm -rf " + m_dir.File("cache"));
    std::string out;
    for (int i = 0; i < 2; ++i) {
      const std::string token = orvtest::UniqueToken("cached");
      ASSERT_EQ(orvtest::RunCommand(Mail(token, "--auth xoauth2 " + Grant()) + " 2>&1", &out), 0) << out;
      EXPECT_TRUE(orvtest::WaitUntil([&] { return Relayed(token); }));
    }
    const std::string log = AdminLog();
    // The log was emptied at the start of the case, so the count covers just its two messages.
    EXPECT_EQ(Count(log, "\"grant_type\": \"client_credentials\""), c.grants) << c.expiresIn << log;
    // client_secret_basic, never the secret in the form.
    EXPECT_NE(log.find("\"authorization\": \"Basic "), std::string::npos);
  }
  struct stat st {};
  ASSERT_EQ(::stat(m_dir.File("cache/orvnotify/oauth").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: the owner may enter the cache
  // directory, nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(MailOAuth, RefusedCachedTokenIsRenewedOnce) {
  std::string out;
  const std::string first = orvtest::UniqueToken("before");
  // This first send fills the cache, which the second one depends on.
  ASSERT_EQ(orvtest::RunCommand(Mail(first, "--auth oauthbearer " + Grant()) + " 2>&1", &out), 0) << out;
  // The endpoint forgets every token it gave: the cached one is still in date locally.
  Admin("/state", R"({"live": {}})");
  const std::string second = orvtest::UniqueToken("after");
  EXPECT_EQ(orvtest::RunCommand(Mail(second, "--auth oauthbearer " + Grant()) + " 2>&1", &out), 0) << out;
  EXPECT_TRUE(orvtest::WaitUntil([&] { return Relayed(second); }));
  // One grant for the first message and one after the server refused the cached token. The second
  // message must still arrive, so the refusal is not reported as a failure but answered with a new
  // token and another login.
  EXPECT_EQ(Count(AdminLog(), "\"grant_type\": \"client_credentials\""), 2u);
}

TEST_F(MailOAuth, TokenGrantedForThisCallIsNotAskedForAgain) {
  // The endpoint grants tokens for another user: Dovecot refuses each one.
  Admin("/state", R"({"user": "someone-else@orv.test"})");
  std::string out;
  EXPECT_EQ(orvtest::RunCommand(Mail(orvtest::UniqueToken("fresh"), "--auth xoauth2 " + Grant()) + " 2>&1", &out), 7)
      << out;
  EXPECT_NE(out.find("535 5.7.8"), std::string::npos) << out;
  // The counterpart of the cached token case: this token came from the endpoint within the same
  // call, so asking again would only bring another like it. The refusal is final after a single
  // grant, and the server's 535 reply is shown.
  EXPECT_EQ(Count(AdminLog(), "\"grant_type\": \"client_credentials\""), 1u);
}

TEST_F(MailOAuth, RefreshGrantStoresTheRotatedRefreshToken) {
  const std::string refresh = Member(Admin("/refresh"), "refresh_token");
  orvtest::WriteFile(m_dir.File("refresh"), refresh + "\n");
  // With rotate on, the endpoint answers a refresh grant with a new refresh token as well, which
  // the command has to write back to the file.
  Admin("/state", R"({"rotate": true})");
  std::string out;
  const std::string token = orvtest::UniqueToken("rotated");
  ASSERT_EQ(orvtest::RunCommand(Mail(token, Grant("--oauth-refresh-token-file " + m_dir.File("refresh"))) + " 2>&1",
                                &out),
            0)
      << out;
  EXPECT_TRUE(orvtest::WaitUntil([&] { return Relayed(token); }));
  const std::string stored = orvtest::ReadFile(m_dir.File("refresh"));
  // The stored text must differ from the old token and begin with rt-, which rules out an
  // unchanged file, an empty one and one that holds the access token.
  EXPECT_NE(stored, refresh + "\n");
  EXPECT_EQ(stored.rfind("rt-", 0), 0u) << stored;
  struct stat st {};
  ASSERT_EQ(::stat(m_dir.File("refresh").c_str(), &st), 0);
  // WriteFile made the file in the test; after the command has stored the new token only the owner
  // may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The log shows that the original token from the file was the one presented.
  EXPECT_NE(AdminLog().find("\"refresh_token\": \"" + refresh + "\""), std::string::npos);
}

TEST_F(MailOAuth, FailuresAndTheirExitStatuses) {
  const std::string revoked = Member(Admin("/issue"), "access_token");
  // The token was really issued and then withdrawn, so the refusal comes from the introspection,
  // not from a malformed token.
  Admin("/revoke", "{\"token\": \"" + revoked + "\"}");
  struct Case {
    const char* name;
    // Posted as JSON before the row runs; {} changes nothing.
    std::string state;  // the endpoint's behaviour
    std::string options;
    int status;
    const char* line;  // in the output
  };
  // The statuses tell the failures apart: 7 for a refusal by the mail server or the endpoint, 5
  // when the endpoint cannot be reached, and 1 when a local token file gives no token.
  const Case cases[] = {
      // The server's reply and the status of its error challenge (RFC 7628 3.2.2).
      {"revoked", "{}", "--auth oauthbearer --oauth-token-file " + TokenFile(revoked), 7,
       "535 5.7.8 Authentication failed. (status=invalid_token"},
      {"endpoint refuses", R"({"token_error": {"error": "invalid_grant", "error_description": "Token has been revoked"}})",
       "--auth xoauth2 " + Grant(), 7, "invalid_grant: Token has been revoked"},
      {"endpoint down", "{}",
       "--auth xoauth2 --oauth-token-url http://127.0.0.1:9/token --oauth-client-id x", 5, "cannot connect"},
      {"unknown client", "{}",
       "--auth xoauth2 --oauth-token-url " + Peer("token_url") + " --oauth-client-id intruder", 7, "invalid_client"},
      {"empty token file", "{}", "--auth xoauth2 --oauth-token-file /dev/null", 1, "cannot read an access token"},
  };
  for (const Case& c : cases) {
    // State stays set between rows. Without this the invalid_grant error would still be in force
    // in the rows after it, and the unknown client would not get its own invalid_client answer.
    Admin("/state", R"({"token_error": null})");
    Admin("/state", c.state);
    const std::string token = orvtest::UniqueToken("fail");
    std::string out;
    EXPECT_EQ(orvtest::RunCommand(Mail(token, c.options) + " 2>&1", &out), c.status) << c.name << ": " << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << c.name << ": " << out;
    // Checked in every row, though only the first one uses this token: an error text must not
    // quote it.
    EXPECT_EQ(out.find(revoked), std::string::npos) << c.name;
    EXPECT_FALSE(Relayed(token)) << c.name;
  }
}

// The token endpoint over https is checked like every TLS peer: trusted with --cacert,
// refused (exit 8) against the system store, before anything reaches the mail server.
TEST_F(MailOAuth, TokenEndpointOverTlsIsVerified) {
  // Grant is not used here because it names the plain http endpoint.
  const std::string grant = "--auth oauthbearer --oauth-token-url " + Peer("https_token_url") + " --oauth-client-id " +
                            Peer("client_id") + " --oauth-client-secret-file " + m_dir.File("secret");
  std::string out;
  const std::string trusted = orvtest::UniqueToken("tls");
  EXPECT_EQ(orvtest::RunCommand(Mail(trusted, grant + " --cacert " + Peer("ca")) + " 2>&1", &out), 0) << out;
  EXPECT_TRUE(orvtest::WaitUntil([&] { return Relayed(trusted); }));
  const std::string untrusted = orvtest::UniqueToken("tlsbad");
  orvtest::RunCommand("rm -rf " + m_dir.File("cache"));  // no cached token: the grant must happen
  EXPECT_EQ(orvtest::RunCommand(Mail(untrusted, grant) + " 2>&1", &out), 8)
      << out;
  // The code is the same one a failed TLS start with a mail server gives, so the next check looks
  // for the endpoint's URL to make sure the failure belongs to the token request.
  EXPECT_NE(out.find("-4000051 "), std::string::npos) << out;
  EXPECT_NE(out.find(": TLS with the endpoint " + Peer("https_token_url")), std::string::npos) << out;
  EXPECT_FALSE(Relayed(untrusted));
}

TEST_F(MailOAuth, NoSecretInVerboseTraceOrJson) {
  const std::string refresh = Member(Admin("/refresh"), "refresh_token");
  orvtest::WriteFile(m_dir.File("refresh"), refresh + "\n");
  Admin("/state", R"({"rotate": true})");
  std::string out;
  // Turns on every kind of output at once, and 2>&1 joins standard error to it, so one search
  // covers the verbose text and the JSON. The trace file is added below.
  ASSERT_EQ(orvtest::RunCommand(Mail(orvtest::UniqueToken("quiet"),
                                     "-v --json --trace " + m_dir.File("trace") + " --auth oauthbearer " +
                                         Grant("--oauth-refresh-token-file " + m_dir.File("refresh"))) +
                                    " 2>&1",
                                &out),
            0)
      << out;
  const std::string everything = out + orvtest::ReadFile(m_dir.File("trace"));
  // Guards the searches that follow: with an empty trace they would all succeed without having
  // looked at a login.
  EXPECT_NE(everything.find("AUTH OAUTHBEARER"), std::string::npos) << "no dialogue traced";
  // Asked for after the send, so that the tokens minted during it, including the rotated one, are
  // in the list.
  std::vector<std::string> secrets = Minted();
  ASSERT_GE(secrets.size(), 3u);  // the first refresh token, the access token, the rotated one
  secrets.push_back(Peer("client_secret"));
  for (const std::string& secret : secrets)
    EXPECT_EQ(everything.find(secret), std::string::npos) << secret << " in:\n" << everything;
}

TEST_F(MailOAuth, OutboxKeepsWhereTheTokenComesFrom) {
  const std::string store = m_dir.File("outbox.db");
  const std::string token = orvtest::UniqueToken("outbox");
  std::string out;
  // The add command has the same mail options as a direct send, but it only stores the message.
  // The sending happens later in a separate process, which must work out from the stored options
  // how to get a token.
  const std::string add = "ORVNOTIFY_OUTBOX=" + store + " XDG_CACHE_HOME=" + m_dir.File("cache") + " " + Cli() +
                          " outbox add mail --server 127.0.0.1 --port " + Peer("port") +
                          " --from orv@orv.test --to ops@orv.test --subject 'OAuth " + token + "' --user " +
                          Peer("user") + " --auth xoauth2 " + Grant() + " 'text " + token + "'";
  ASSERT_EQ(orvtest::RunCommand(add + " 2>&1", &out), 0) << out;
  ASSERT_EQ(orvtest::RunCommand("ORVNOTIFY_OUTBOX=" + store + " XDG_CACHE_HOME=" + m_dir.File("cache") + " " + Cli() +
                                    " outbox run --once 2>&1",
                                &out),
            0)
      << out;
  EXPECT_TRUE(orvtest::WaitUntil([&] { return Relayed(token); }));
  ASSERT_EQ(orvtest::RunCommand("ORVNOTIFY_OUTBOX=" + store + " " + Cli() + " outbox list --json 2>&1", &out), 0) << out;
  // The raw bytes of the database file are searched along with the listing, so a secret that the
  // listing merely hides would still be found.
  const std::string kept = out + orvtest::ReadFile(store);
  // The token URL must be there, as the worker needs it. It also shows that the file was read and
  // holds its text in searchable form.
  EXPECT_NE(kept.find(Peer("token_url")), std::string::npos);
  std::vector<std::string> secrets = Minted();
  // With no minted token the loop below would check nothing but the client secret.
  ASSERT_FALSE(secrets.empty());
  secrets.push_back(Peer("client_secret"));
  for (const std::string& secret : secrets) EXPECT_EQ(kept.find(secret), std::string::npos) << secret;
}

TEST_F(MailOAuth, OutboxMailsShareOneLoginOverTheWorkersSession) {
  const std::string live = Member(Admin("/issue"), "access_token");
  ASSERT_FALSE(live.empty());
  const std::string file = TokenFile(live);
  // No cache directory is set because the token comes from a file and nothing is granted.
  const std::string outbox = "ORVNOTIFY_OUTBOX=" + m_dir.File("outbox.db") + " " + Cli() + " outbox ";
  std::vector<std::string> tokens;
  std::string out;
  for (int i = 0; i < 3; ++i) {
    tokens.push_back(orvtest::UniqueToken("kept"));
    ASSERT_EQ(orvtest::RunCommand(outbox + "add mail --server 127.0.0.1 --port " + Peer("port") +
                                      " --from orv@orv.test --to ops@orv.test --subject 'Kept " + tokens.back() +
                                      "' --user " + Peer("user") + " --auth xoauth2 --oauth-token-file " + file +
                                      " 'text " + tokens.back() + "' 2>&1",
                                  &out),
              0)
        << out;
  }
  // A single worker takes the three mails one after the other, so they can go over one connection.
  // With more workers each could open its own and log in separately.
  ASSERT_EQ(orvtest::RunCommand(outbox + "run --once --concurrency 1 2>&1", &out), 0) << out;
  // All three must succeed at the first attempt; a retry would show a higher attempt number.
  EXPECT_EQ(Count(out, "attempt 1: done"), 3u) << out;
  for (const std::string& token : tokens) EXPECT_TRUE(orvtest::WaitUntil([&] { return Relayed(token); })) << token;
  // Dovecot asks the endpoint about every login (no auth cache): one for the three mails.
  const std::string log = AdminLog();
  EXPECT_EQ(Count(log, "\"path\": \"/introspect\""), 1u) << log;
}

TEST_F(MailOAuth, DeviceLogin) {
  struct Case {
    // The endpoint's answers to successive polls, in order: one pending, one slow_down and one ok
    // make three polls.
    const char* script;
    int status;
    const char* line;
  };
  const Case cases[] = {
      {R"(["authorization_pending", "slow_down", "ok"])", 0, "Signed in"},
      {R"(["authorization_pending", "access_denied"])", 7, "access_denied"},
      {R"(["expired_token"])", 7, "expired_token"},
  };
  for (const Case& c : cases) {
    Admin("/reset");
    // An interval of one second keeps the waits between polls short.
    Admin("/state", std::string(R"({"interval": 1, "device_script": )") + c.script + "}");
    // All cases use the same path, and the first one leaves a refresh token there. It is removed
    // before each login so that a failed one cannot seem to have stored something.
    const std::string file = m_dir.File("device-refresh");
    ::unlink(file.c_str());
    std::string out;
    EXPECT_EQ(orvtest::RunCommand("XDG_CACHE_HOME=" + m_dir.File("cache") + " " + Cli() + " oauth login --device-url " +
                                      Peer("device_url") + " --token-url " + Peer("token_url") + " --client-id " +
                                      Peer("client_id") + " --refresh-token-file " + file + " 2>&1",
                                  &out),
              c.status)
        << c.script << ": " << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    // The user code and the address to visit are shown before the outcome is known, so the refused
    // and expired logins must print them too.
    EXPECT_NE(out.find("ORVN-TEST"), std::string::npos) << out;
    EXPECT_NE(out.find("https://login.orv.test/device"), std::string::npos) << out;
    const std::string log = AdminLog();
    if (c.status != 0) {
      // A failed login leaves no refresh token behind; a file that does not exist reads as empty
      // here.
      EXPECT_EQ(orvtest::ReadFile(file), "");
      continue;
    }
    // Three polls, the slow_down one followed by a longer wait (not measured here: the
    // unit test counts the waits); the refresh token stored privately and usable.
    EXPECT_EQ(Count(log, "urn:ietf:params:oauth:grant-type:device_code"), 3u) << log;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string token = orvtest::UniqueToken("device");
    // Uses the stored token for a real mail. No client secret is passed, neither here nor at the
    // login, so the client ID and the refresh token have to be enough for the grant.
    EXPECT_EQ(orvtest::RunCommand(Mail(token, "--auth oauthbearer --oauth-token-url " + Peer("token_url") +
                                                  " --oauth-client-id " + Peer("client_id") +
                                                  " --oauth-refresh-token-file " + file) +
                                      " 2>&1",
                                  &out),
              0)
        << out;
    EXPECT_TRUE(orvtest::WaitUntil([&] { return Relayed(token); }));
  }
}

}  // namespace
