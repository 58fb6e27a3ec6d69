// orvnotify send to real servers at once: exim (plain and STARTTLS with the test CA),
// apache (http and https with its private CA), snmptrapd, with one destination down;
// named, tagged destinations from a config file; the outbox taking the same destinations.
// peers: exim apache2 snmptrapd
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <chrono>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "support/MailCheck.hpp"
#include "support/SnmptrapdLog.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::PeerValue;

std::string Mail(const std::string& to, const char* portName, const char* tls) {
  return "'smtp://127.0.0.1:" + PeerValue("exim", portName) + "/?from=send@orv.test&to=" + to + "&tls=" + tls + "'";
}

std::string Snmp() { return "'snmp://127.0.0.1:" + PeerValue("snmptrapd", "port") + "/?version=2c'"; }

// The first free-of-servers port of loopback that refuses: nothing listens on port 1.
const char kDown[] = "'smtp://127.0.0.1:1/?from=send@orv.test&to=nobody@orv.test&tls=none'";

bool AccessLogged(const std::string& token) {
  for (int i = 0; i < 50; ++i) {
    if (orvtest::ReadFile(PeerValue("apache2", "access_log")).find(token) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::vector<nlohmann::json> Lines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line, nullptr, false));
  return lines;
}

TEST(SendDestinations, OneNotificationToSeveralServersWithOneDown) {
  const std::string token = orvtest::UniqueToken("send");
  std::string out;
  const std::string command = orvtest::CliPath() + " send --json -t 'Disk " + token + "' -b 'on /var' " +
                              Mail(token + "@orv.test", "port", "none") + " 'http://127.0.0.1:18080/cgi-bin/echo.cgi?" +
                              token + "' " + Snmp() + " " + kDown + " </dev/null";
  // Some took it: exit status 3, one line per destination, in order.
  ASSERT_EQ(orvtest::RunCommand(command, &out), 3) << out;
  const std::vector<nlohmann::json> lines = Lines(out);
  ASSERT_EQ(lines.size(), 4u) << out;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i]["code"], 0) << lines[i];
    EXPECT_EQ(lines[i]["exit"], 0) << lines[i];
    EXPECT_TRUE(lines[i]["elapsed_ms"].is_number()) << lines[i];
  }
  EXPECT_EQ(lines[3]["exit"], 5) << lines[3];
  EXPECT_EQ(lines[3]["dest"], "smtp://127.0.0.1:1/?from=send@orv.test&to=nobody@orv.test&tls=none");
  const orvtest::DeliveredMail mail = orvtest::FindDelivered(token);
  EXPECT_EQ(mail.Get("header.Subject"), "Disk " + token);
  EXPECT_EQ(mail.Get("part.0.text"), "on /var\n");
  EXPECT_TRUE(AccessLogged("POST /cgi-bin/echo.cgi?" + token));
  orvtest::LoggedTrap trap;
  EXPECT_TRUE(orvtest::FindLoggedTrap("Disk " + token, &trap)) << "no trap with the title";
  // Every destination down: the failure's own status.
  EXPECT_EQ(orvtest::RunCommand(orvtest::CliPath() + " send -b x " + kDown + " 2>/dev/null"), 5);
}

TEST(SendDestinations, TlsWithAPrivateCaFromTheUrlOrTheFlag) {
  const std::string token = orvtest::UniqueToken("sendtls");
  const std::string mailCa = PeerValue("exim", "ca"), webCa = orvtest::PeerDir("apache2") + "/ca.pem";
  std::string out;
  // STARTTLS mail with the CA as a URL option; https with the CA from --cacert.
  const std::string starttls = "'smtp://127.0.0.1:" + PeerValue("exim", "starttls_port") + "/?from=send@orv.test&to=" +
                               token + "@orv.test&cacert=" + mailCa + "'";
  ASSERT_EQ(orvtest::RunCommand(orvtest::CliPath() + " send -t 'TLS " + token + "' -b b " + starttls + " 2>&1", &out), 0)
      << out;
  EXPECT_EQ(orvtest::FindDelivered(token).count, 1);
  ASSERT_EQ(orvtest::RunCommand(orvtest::CliPath() + " send --cacert " + webCa + " -b x 'https://127.0.0.1:18443/cgi-bin/echo.cgi?" +
                                    token + "' 2>&1",
                                &out),
            0)
      << out;
  EXPECT_TRUE(AccessLogged("/cgi-bin/echo.cgi?" + token));
  // Without the CA the server's certificate is refused: the TLS status, why, and the hint.
  EXPECT_EQ(orvtest::RunCommand(orvtest::CliPath() + " send -b x 'https://127.0.0.1:18443/cgi-bin/echo.cgi' 2>&1", &out), 8)
      << out;
  EXPECT_NE(out.find("certificate was refused: unable to get local issuer certificate (--cacert FILE"), std::string::npos)
      << out;
}

// A destination whose min_severity is above the notification's is left out: not sent,
// and not a failure (code 0, exit 0), marked left_out in --json.
TEST(SendDestinations, AMinSeverityAboveTheNotificationsLeavesTheDestinationOut) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("d.toml"),
                     "[destinations.pager]\n"
                     "url = \"ntfy://127.0.0.1:1/ops\"\n"
                     "min_severity = \"error\"\n");
  std::string out;
  ASSERT_EQ(orvtest::RunCommand(orvtest::CliPath() + " send --json --config " + dir.File("d.toml") +
                                    " --severity warning -t t -b b pager </dev/null",
                                &out),
            0)
      << out;
  const std::vector<nlohmann::json> lines = Lines(out);
  ASSERT_EQ(lines.size(), 1u) << out;
  EXPECT_EQ(lines[0]["code"], 0) << out;
  EXPECT_EQ(lines[0]["exit"], 0) << out;
  EXPECT_EQ(lines[0]["left_out"], true) << out;
  // At its severity it is sent, and fails: nothing listens on port 1.
  EXPECT_EQ(orvtest::RunCommand(orvtest::CliPath() + " send --config " + dir.File("d.toml") +
                                    " --severity error -t t -b b pager </dev/null 2>/dev/null",
                                &out),
            5);
}

TEST(SendDestinations, NamedAndTaggedDestinationsFromTheConfig) {
  orvtest::TempDir dir;
  const std::string token = orvtest::UniqueToken("sendcfg");
  orvtest::WriteFile(dir.File("pw"), "orvsecret\n");
  orvtest::WriteFile(dir.File("d.toml"),
                     "[destinations.ops-mail]\n"
                     "url = \"smtp://127.0.0.1:" + PeerValue("exim", "starttls_port") +
                         "/?from=send@orv.test&to=" + token + "@orv.test&tls=starttls\"\n"
                         "cacert = \"" + PeerValue("exim", "ca") + "\"\n"
                         "user = \"orvuser\"\n"
                         "password_file = \"" + dir.File("pw") + "\"\n"
                         "tags = [\"ops\"]\n\n"
                         "[destinations.nms]\n"
                         "url = \"snmp://127.0.0.1:" + PeerValue("snmptrapd", "port") + "/?version=2c\"\n"
                         "tags = [\"ops\", \"snmp\"]\n\n"
                         "[destinations.quiet]\n"
                         "url = \"snmp://127.0.0.1:9/\"\n"
                         "tags = [\"other\"]\n");
  std::string out;
  ASSERT_EQ(orvtest::RunCommand(orvtest::CliPath() + " send --json --config " + dir.File("d.toml") + " --tag ops -t 'Tagged " +
                                    token + "' -b body </dev/null",
                                &out),
            0)
      << out;
  const std::vector<nlohmann::json> lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_EQ(lines[0]["dest"], "ops-mail");
  EXPECT_EQ(lines[1]["dest"], "nms");
  EXPECT_EQ(orvtest::FindDelivered(token).count, 1);
  EXPECT_NE(orvtest::ArrivalLogLine(token).find("A=login:orvuser"), std::string::npos) << orvtest::ArrivalLogLine(token);
  orvtest::LoggedTrap trap;
  EXPECT_TRUE(orvtest::FindLoggedTrap("Tagged " + token, &trap));
  // The outbox takes the same names; its worker delivers them.
  const std::string outbox = "ORVNOTIFY_OUTBOX=" + dir.File("outbox.db") + " " + orvtest::CliPath() + " outbox ";
  const std::string later = orvtest::UniqueToken("queued");
  ASSERT_EQ(orvtest::RunCommand(outbox + "add --config " + dir.File("d.toml") + " -t 'Queued " + later +
                                    "' -b later ops-mail nms 2>&1",
                                &out),
            0)
      << out;
  ASSERT_EQ(orvtest::RunCommand(outbox + "list --json", &out), 0);
  const nlohmann::json items = nlohmann::json::parse(out, nullptr, false);
  ASSERT_EQ(items.size(), 2u) << out;
  EXPECT_EQ(items[0]["title"], "Queued " + later);
  EXPECT_EQ(items[0]["request"]["password_file"], dir.File("pw"));
  EXPECT_EQ(out.find("orvsecret"), std::string::npos);
  ASSERT_EQ(orvtest::RunCommand(outbox + "run --once 2>&1", &out), 0) << out;
  EXPECT_EQ(orvtest::FindDelivered(later).count, 1);
  EXPECT_TRUE(orvtest::FindLoggedTrap("Queued " + later, &trap));
  // A bad entry: exit 2 naming the file and line, nothing sent.
  orvtest::WriteFile(dir.File("bad.toml"), "[destinations.x]\nurl = \"smtp://h/\"\nbogus = 1\n");
  EXPECT_EQ(orvtest::RunCommand(orvtest::CliPath() + " send --config " + dir.File("bad.toml") + " -b x x 2>&1", &out), 2);
  EXPECT_NE(out.find(dir.File("bad.toml") + ":3: x: no field 'bogus' for mail"), std::string::npos) << out;
}

}  // namespace
