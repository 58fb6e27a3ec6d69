// Remote event sources against a real rsyslogd with UDP, TCP and TLS inputs, whose
// template writes INPUT|PRI|FACILITY|SEVERITY|APP-NAME|STRUCTURED-DATA|MSG
// (tests/peers/rsyslognet.sh): facility and level, the structured data as rsyslog parsed
// it, one record per line, the old format, and each failure with its exit status.
// peers: rsyslognet
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "orvnotify/orvnotify_event.h"
#include "support/TestEnv.hpp"

namespace {

class EventSyslogNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = orvtest::PeerValue("rsyslognet", "file");
    ASSERT_FALSE(m_log.empty()) << "the rsyslognet peer is not running";
    m_ca = orvtest::PeerValue("rsyslognet", "ca_file");
  }

  static std::string Marker(const char* what) {
    static int counter = 0;
    return std::string(what) + "-" + std::to_string(::getpid()) + "x" + std::to_string(++counter);
  }

  // The lines holding marker, once count of them have arrived (or the wait is over).
  std::vector<std::string> LinesWith(const std::string& marker, size_t count) {
    std::vector<std::string> lines;
    orvtest::WaitUntil([&] {
      lines.clear();
      std::istringstream in(orvtest::ReadFile(m_log));
      for (std::string line; std::getline(in, line);)
        if (line.find(marker) != std::string::npos) lines.push_back(line);
      return lines.size() >= count;
    });
    return lines;
  }

  std::string Server(const char* transport) {
    std::string name = transport;
    return " --server 127.0.0.1:" + orvtest::PeerValue("rsyslognet", name + "_port") + " --transport " + name;
  }

  std::string MutualTls() {
    return " --server 127.0.0.1:" + orvtest::PeerValue("rsyslognet", "mtls_port") + " --transport tls --cacert " +
           m_ca + " --cert " + orvtest::PeerValue("rsyslognet", "client_cert") + " --key " +
           orvtest::PeerValue("rsyslognet", "client_key");
  }

  std::string m_log;
  std::string m_ca;
};

TEST_F(EventSyslogNetTest, EachTransportCarriesFacilityLevelAndStructuredData) {
  struct Case {
    std::string options;  // after "event"
    std::string text;
    std::vector<std::string> expected;  // whole lines, "%M" standing for the marker
  };
  const std::string tls = Server("tls") + " --cacert " + m_ca;
  const Case cases[] = {
      // A text of two lines is two records, as logger sends it.
      {"--source 'My App' -p local3.err" + Server("udp"), "first %M\nsecond %M",
       {"udp|155|19|3|My_App|[orvnotify@32473 category=\"0\" id=\"327690\" source=\"My App\"]|first %M",
        "udp|155|19|3|My_App|[orvnotify@32473 category=\"0\" id=\"327690\" source=\"My App\"]|second %M"}},
      // Without -p: facility user, the level from the event type; the parameter values
      // escaped, so that the message starts where the structured data ends.
      // (A source name holds no backslash: it names a registry key.)
      {"--source 'a\"b]c' --type warning --category 3 --id 7" + Server("tcp"), "tcp ] \"x\" %M",
       {"tcp|12|1|4|a\"b]c|[orvnotify@32473 category=\"3\" id=\"7\" source=\"a\\\"b\\]c\"]|tcp ] \"x\" %M"}},
      // One record keeps its line end (rsyslog shows it as #012).
      {"--source tlssrc -p daemon.notice --one-record" + tls, "tls a\nb %M",
       {"tls|29|3|5|tlssrc|[orvnotify@32473 category=\"0\" id=\"327690\" source=\"tlssrc\"]|tls a#012b %M"}},
      // Mutual TLS: the client's certificate from the test CA.
      {"--source mt" + MutualTls(), "mtls %M",
       {"mtls|14|1|6|mt|[orvnotify@32473 category=\"0\" id=\"327690\" source=\"mt\"]|mtls %M"}},
      // A level alone keeps facility user.
      {"--source lvl -p crit --type information" + Server("tcp"), "level %M",
       {"tcp|10|1|2|lvl|[orvnotify@32473 category=\"0\" id=\"327690\" source=\"lvl\"]|level %M"}},
      {"--source old -p local7.debug --rfc3164 --category 2" + Server("udp"), "bsd %M",
       {"udp|191|23|7|old|-| [category=\"Summary\" event=\"10\" id=\"0x0005000A\" type=\"information\" user=\"root\" "
        "uid=\"0\"] bsd %M"}},
  };
  for (const Case& c : cases) {
    std::string marker = Marker("net");
    auto fill = [&](std::string s) {
      for (size_t at; (at = s.find("%M")) != std::string::npos;) s.replace(at, 2, marker);
      return s;
    };
    std::string output;
    std::string text = fill(c.text);
    ASSERT_EQ(orvtest::RunCommand("printf '%s' '" + text + "' | " + orvtest::CliPath() + " event " + c.options +
                                      " - 2>&1",
                                  &output),
              0)
        << c.options << ": " << output;
    std::vector<std::string> lines = LinesWith(marker, c.expected.size());
    ASSERT_EQ(lines.size(), c.expected.size()) << c.options;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], fill(c.expected[i])) << c.options;
  }
}

// A notification's severity is the event type and level when the request names no type:
// critical is an error at level crit. --type and -p say more and win.
TEST_F(EventSyslogNetTest, SeverityIsTheTypeAndLevel) {
  struct {
    std::string options;
    std::string pri;  // PRI|FACILITY|SEVERITY as rsyslog parsed them
  } cases[] = {
      {"--severity info", "14|1|6"},
      {"--severity warning", "12|1|4"},
      {"--severity error", "11|1|3"},
      {"--severity critical", "10|1|2"},
      {"--severity critical --type warning", "12|1|4"},
      {"--severity critical -p local3.notice", "157|19|5"},
      {"", "14|1|6"},
  };
  for (const auto& c : cases) {
    const std::string marker = Marker("sev");
    std::string output;
    ASSERT_EQ(orvtest::RunCommand(orvtest::CliPath() + " event --source sev " + c.options + Server("udp") + " 'sev " +
                                      marker + "' 2>&1",
                                  &output),
              0)
        << c.options << ": " << output;
    const std::vector<std::string> lines = LinesWith(marker, 1);
    ASSERT_EQ(lines.size(), 1u) << c.options;
    EXPECT_EQ(lines[0].substr(0, lines[0].find("|sev|")), "udp|" + c.pri) << c.options;
  }
}

TEST_F(EventSyslogNetTest, FailuresHaveTheirOwnExitStatus) {
  const std::string other = orvtest::PeerValue("rsyslognet", "other_ca_file");
  struct {
    std::string options;
    int status;
    std::string message;
  } cases[] = {
      {Server("tls") + " --cacert " + other, 8,
       "orvnotify: event: -6000051 the TLS handshake with the syslog server failed or its certificate was refused"},
      {" --server 127.0.0.1:1 --transport tcp", 5,
       "orvnotify: event: -6000008 the syslog server could not be reached or refused the connection"},
      {" --server 127.0.0.1:1", 5, "orvnotify: event: -6000008 "},
      {" --server no-such-host.invalid", 4, "orvnotify: event: -6000006 the syslog server's host name could not be "
                                            "resolved"},
      {" --server no-such-host.invalid --transport tls", 4, "orvnotify: event: -6000006 "},
      {" -p bogus.err --server 127.0.0.1", 2, "orvnotify: event: unknown facility name 'bogus'"},
      {" -p user.loud --server 127.0.0.1", 2, "orvnotify: event: unknown priority name 'loud'"},
      {" --transport sctp --server 127.0.0.1", 2, "orvnotify: event: --transport takes udp, tcp or tls"},
      {" --transport tcp", 2, "orvnotify: event: --transport needs --server"},
      {" --server 127.0.0.1 --cacert " + other, 2, "orvnotify: event: --cacert needs --transport tls"},
      {" --server 127.0.0.1 --cert " + other, 2, "orvnotify: event: --cert needs --transport tls"},
      {Server("tls") + " --key " + other, 2, "orvnotify: event: --key needs --cert"},
      {Server("tls") + " --cert /nonexistent/client.pem", 2, "orvnotify: event: cannot read /nonexistent/client.pem"},
  };
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(orvtest::RunCommand(orvtest::CliPath() + " event" + c.options + " text 2>&1", &output), c.status)
        << c.options << ": " << output;
    EXPECT_EQ(output.substr(0, c.message.size()), c.message) << c.options;
  }
}

// The C interface: one TCP connection carries every report of an open source; each
// event type arrives with its level.
TEST_F(EventSyslogNetTest, OneStreamCarriesEveryReportOfASource) {
  ORVEventLogOptions options;
  InitEventLogOptions(&options);
  options.transport = ORV_SYSLOG_TCP;
  options.facility = 16;  // local0
  void* handle = nullptr;
  std::string server = "127.0.0.1:" + orvtest::PeerValue("rsyslognet", "tcp_port");
  ASSERT_EQ(OpenEventSourceEx(server.c_str(), "capi", &options, &handle), ORV_OK);
  std::string marker = Marker("capi");
  struct {
    int type;
    const char* pri;
  } cases[] = {{ORV_EVENTLOG_SUCCESS, "133"},       {ORV_EVENTLOG_ERROR, "131"},
               {ORV_EVENTLOG_WARNING, "132"},       {ORV_EVENTLOG_INFORMATION, "134"},
               {ORV_EVENTLOG_AUDIT_SUCCESS, "133"}, {ORV_EVENTLOG_AUDIT_FAILURE, "132"}};
  for (const auto& c : cases) {
    std::string text = marker + " type " + std::to_string(c.type);
    ASSERT_EQ(ReportEventLogEx(handle, c.type, 4, 0x400500C8, text.c_str(), (const char*)nullptr), ORV_OK);
  }
  EXPECT_EQ(CloseEventSource(handle), ORV_OK);
  std::vector<std::string> lines = LinesWith(marker, 6);
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(lines[i], std::string("tcp|") + cases[i].pri + "|16|" + std::to_string(std::stoi(cases[i].pri) % 8) +
                            "|capi|[orvnotify@32473 category=\"4\" id=\"1074069704\" source=\"capi\"]|" + marker +
                            " type " + std::to_string(cases[i].type));
  // Options out of range are refused before anything opens.
  options.level = 8;
  EXPECT_EQ(OpenEventSourceEx(server.c_str(), "capi", &options, &handle), ORV_EVENT_BAD_OPTION);
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
