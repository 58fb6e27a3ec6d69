// orvnotify outbox serve: /metrics read by the Prometheus text parser of
// python3-prometheus-client, /api/items with secrets masked, and the status page in a
// headless Chromium (a screenshot kept in the build tree, the Retry and Purge forms
// submitted as the browser shows them, a forged POST refused), the bearer token, and no
// remote listening without one. The items come from loopback HTTP sinks. Debian's
// python3 runs the checks (the parser is its package, not any other interpreter's).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include <nlohmann/json.hpp>
#include "support/HttpSink.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string Support(const std::string& name) {
  return std::string(std::getenv("ORV_SOURCE_DIR") ? std::getenv("ORV_SOURCE_DIR") : ".") + "/tests/support/" + name;
}

class OutboxServe : public ::testing::Test {
 protected:
  void SetUp() override {
    // One delivered, one dead (404), one queued again (nothing listens on port 1).
    orvtest::WriteFile(m_dir.File("pw"), "never-shown\n");
    Run("add web --host 127.0.0.1 --port " + std::to_string(m_sink.Port()) + " /ok");
    Run("add web --host 127.0.0.1 --port " + std::to_string(m_sink.Port()) + " /gone");
    Run("add web --host 127.0.0.1 --port 1 --user u --password-file " + m_dir.File("pw") +
        " --header 'Authorization: Bearer s3cr3t' '/later?x=<b>'");
    Run("run --once");
  }
  void TearDown() override { StopServer(); }

  std::string Outbox(const std::string& arguments) const {
    return orvtest::CliPath() + " outbox --store " + m_dir.File("outbox.db") + " " + arguments;
  }
  void Run(const std::string& arguments) {
    std::string out;
    ASSERT_EQ(orvtest::RunCommand(Outbox(arguments) + " 2>&1", &out), 0) << arguments << ": " << out;
  }
  // Starts the server on a free loopback port; its base URL.
  std::string StartServer(const std::vector<std::string>& extra = {}) {
    const std::string cli = orvtest::CliPath(), store = m_dir.File("outbox.db"), out = m_dir.File("serve.out");
    m_server = ::fork();
    if (m_server == 0) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      std::vector<const char*> argv = {cli.c_str(), "outbox", "--store", store.c_str(), "serve", "--listen",
                                       "127.0.0.1:0"};
      for (const std::string& e : extra) argv.push_back(e.c_str());
      argv.push_back(nullptr);
      ::execv(cli.c_str(), const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    std::smatch match;
    std::string text;
    const std::regex listening("listening on (http://127\\.0\\.0\\.1:[0-9]+)/");
    EXPECT_TRUE(orvtest::WaitUntil([&] {
      text = orvtest::ReadFile(out);
      return std::regex_search(text, match, listening);
    })) << text;
    return match.size() > 1 ? match[1].str() : "http://127.0.0.1:1";
  }
  void StopServer() {
    if (m_server <= 0) return;
    ::kill(m_server, SIGTERM);
    int status = 0;
    if (!orvtest::WaitUntil([&] { return ::waitpid(m_server, &status, WNOHANG) == m_server; }))
      ::kill(m_server, SIGKILL), ::waitpid(m_server, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    m_server = -1;
  }
  // curl's status line and body of a request.
  static std::string Curl(const std::string& arguments) {
    std::string out;
    orvtest::RunCommand("curl -s --max-time 10 -w '\\n%{http_code}' " + arguments, &out);
    return out;
  }
  nlohmann::json Items(const std::string& base, const std::string& state) {
    std::string out;
    EXPECT_EQ(orvtest::RunCommand("curl -sf --max-time 10 '" + base + "/api/items?state=" + state + "'", &out), 0);
    return nlohmann::json::parse(out, nullptr, false);
  }
  std::string Chromium(const std::string& arguments) const {
    std::string out;
    EXPECT_EQ(orvtest::RunCommand("timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
                                  "--user-data-dir=" + m_dir.File("chromium") + " " + arguments + " 2>/dev/null",
                                  &out),
              0);
    return out;
  }

  orvtest::TempDir m_dir;
  orvtest::HttpSink m_sink{[](const orvtest::HttpSink::Request& r) {
    orvtest::HttpSink::Answer answer;
    answer.status = r.path == "/gone" ? 404 : 200;
    return answer;
  }};
  pid_t m_server = -1;
};

TEST_F(OutboxServe, MetricsAreReadByThePrometheusParser) {
  const std::string base = StartServer();
  std::string out;
  ASSERT_EQ(orvtest::RunCommand("/usr/bin/python3 " + Support("metrics_check.py") + " " + base + "/metrics", &out), 0) << out;
  const char* const kLines[] = {
      "family orvnotify_outbox_items gauge",
      "orvnotify_outbox_items{state=queued} 1.0",
      "orvnotify_outbox_items{state=delivering} 0.0",
      "orvnotify_outbox_items{state=done} 1.0",
      "orvnotify_outbox_items{state=dead} 1.0",
      "family orvnotify_deliveries counter",
      "orvnotify_deliveries_total{channel=web,result=done} 1.0",
      "orvnotify_deliveries_total{channel=web,result=dead} 1.0",
      "orvnotify_deliveries_total{channel=web,result=retry} 1.0",
      "family orvnotify_delivery_duration_seconds histogram",
      "orvnotify_delivery_duration_seconds_bucket{channel=web,le=+Inf} 3.0",
      "orvnotify_delivery_duration_seconds_count{channel=web} 3.0",
      "family orvnotify_outbox_oldest_queued_seconds gauge",
  };
  for (const char* line : kLines) EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
  std::smatch age;
  ASSERT_TRUE(std::regex_search(out, age, std::regex("orvnotify_outbox_oldest_queued_seconds\\{\\} ([0-9.e+-]+)")));
  EXPECT_GE(std::stod(age[1].str()), 0.0);
  EXPECT_LT(std::stod(age[1].str()), 300.0);
}

TEST_F(OutboxServe, ItemsAreJsonWithSecretsMasked) {
  const std::string base = StartServer();
  const nlohmann::json queued = Items(base, "queued");
  ASSERT_EQ(queued.size(), 1u);
  const nlohmann::json& item = queued[0];
  EXPECT_EQ(item["destination"], "web:http://127.0.0.1:1");
  EXPECT_EQ(item["dest"], "http://127.0.0.1:1/later?x=<b>");
  EXPECT_EQ(item["attempts"], 1);
  const nlohmann::json& notification = item["notification"];
  ASSERT_TRUE(notification.is_object()) << item;
  // The request as it is kept: a secret by reference (the file's path), a header's value masked.
  EXPECT_EQ(notification["password_file"], m_dir.File("pw"));
  EXPECT_EQ(notification["header"], nlohmann::json::array({"Authorization: ****"}));
  EXPECT_EQ(notification["user"], "u");
  const std::string all = Curl("'" + base + "/api/items'");
  EXPECT_EQ(all.find("s3cr3t"), std::string::npos) << all;
  EXPECT_EQ(all.find("never-shown"), std::string::npos) << all;  // the file's path is kept, never its secret
  EXPECT_EQ(Items(base, "dead").size(), 1u);
  EXPECT_EQ(Items(base, "").size(), 3u);
  EXPECT_NE(Curl("'" + base + "/api/items?state=lost'").find("\n400"), std::string::npos);
  EXPECT_NE(Curl("'" + base + "/nowhere'").find("\n404"), std::string::npos);
}

TEST_F(OutboxServe, TheStatusPageInABrowserAndItsForms) {
  const std::string base = StartServer();
  // What the browser makes of the page: the rows, the forms, the refresh; no scripts.
  const std::string dom = Chromium("--dump-dom " + base + "/");
  orvtest::WriteFile(m_dir.File("dom.html"), dom);
  EXPECT_NE(dom.find("<meta http-equiv=\"refresh\" content=\"10\">"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  // Each item by its URL, as `outbox list` shows it, escaped.
  EXPECT_NE(dom.find("<td>http://127.0.0.1:1/later?x=&lt;b&gt;</td>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("-8200404"), std::string::npos);
  EXPECT_NE(dom.find("name=\"csrf_token\""), std::string::npos);
  EXPECT_EQ(dom.find("s3cr3t"), std::string::npos);
  // The screenshot stays in the build tree for people to look at.
  const std::string artefacts = std::string(std::getenv("ORV_BINARY_DIR") ? std::getenv("ORV_BINARY_DIR") : "/tmp") +
                                "/test-artefacts";
  ASSERT_EQ(orvtest::RunCommand("mkdir -p " + artefacts), 0);
  const std::string shot = artefacts + "/outbox-status-page.png";
  ::unlink(shot.c_str());
  Chromium("--window-size=1200,700 --screenshot=" + shot + " " + base + "/");
  EXPECT_EQ(orvtest::ReadFile(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");

  // A forged POST (no token, a wrong one) changes nothing.
  const std::string dead = Items(base, "dead")[0]["id"].dump();
  EXPECT_NE(Curl("-d id=" + dead + " " + base + "/retry").find("\n403"), std::string::npos);
  EXPECT_NE(Curl("-d id=" + dead + "\\&csrf_token=0123 " + base + "/retry").find("\n403"), std::string::npos);
  EXPECT_NE(Curl("-d state=dead " + base + "/purge").find("\n403"), std::string::npos);
  EXPECT_EQ(Items(base, "dead").size(), 1u);

  // The dead item's Retry button, as the page offers it: queued again.
  std::string out;
  ASSERT_EQ(orvtest::RunCommand("/usr/bin/python3 " + Support("status_form.py") + " " + m_dir.File("dom.html") + " " + base +
                                    " /retry " + dead,
                                &out),
            0)
      << out;
  EXPECT_EQ(out, "303 /?retried=" + dead + "\n");
  EXPECT_EQ(Items(base, "dead").size(), 0u);
  EXPECT_EQ(Items(base, "queued").size(), 2u);
  const std::string after = Chromium("--dump-dom '" + base + "/?retried=" + dead + "'");
  EXPECT_NE(after.find("Item " + dead + " is due now."), std::string::npos) << after;

  // Purge, once something is dead again.
  Run("run --once");
  ASSERT_EQ(Items(base, "dead").size(), 1u);
  orvtest::WriteFile(m_dir.File("dom2.html"), Chromium("--dump-dom " + base + "/"));
  ASSERT_EQ(orvtest::RunCommand("/usr/bin/python3 " + Support("status_form.py") + " " + m_dir.File("dom2.html") + " " + base +
                                    " /purge",
                                &out),
            0)
      << out;
  EXPECT_EQ(out, "303 /?purged=1\n");
  EXPECT_EQ(Items(base, "dead").size(), 0u);
}

TEST_F(OutboxServe, ABearerTokenGuardsEveryRequestAndRemoteListeningNeedsOne) {
  std::string out;
  EXPECT_EQ(orvtest::RunCommand(Outbox("serve --listen 0.0.0.0:0 2>&1"), &out), 2);
  EXPECT_NE(out.find("needs --token-file"), std::string::npos) << out;
  orvtest::WriteFile(m_dir.File("token"), "t0ken\n");
  const std::string base = StartServer({"--token-file", m_dir.File("token")});
  EXPECT_NE(Curl(base + "/metrics").find("\n401"), std::string::npos);
  EXPECT_NE(Curl("-H 'Authorization: Bearer wrong' " + base + "/metrics").find("\n401"), std::string::npos);
  EXPECT_NE(Curl("-H 'Authorization: Bearer t0ken' " + base + "/metrics").find("\n200"), std::string::npos);
  // A port in use: one line that says so, no result code that does not fit.
  const std::string where = base.substr(std::string("http://").size());
  EXPECT_EQ(orvtest::RunCommand(Outbox("serve --listen " + where + " 2>&1"), &out), 1);
  EXPECT_EQ(out.find("orvnotify: outbox serve: cannot listen on " + where + ": "), 0u) << out;
  EXPECT_NE(out.find("in use"), std::string::npos) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
}

}  // namespace
