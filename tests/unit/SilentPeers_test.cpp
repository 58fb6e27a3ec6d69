// The whole-call time-out of the channels whose peer may say nothing at all: the
// messenger pop-up (its name query), SNMP informs (v2c, and v3 with the engine
// discovery) and remote syslog over TLS (its handshake). Each peer here is a socket that
// takes what comes and never answers; every call must end within its time-out (with
// slack for a loaded machine) with the time-out code, from the C++ classes, the C calls,
// the command line and a destination URL alike.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "orvnotify/CEventLogger.hpp"
#include "orvnotify/CWMSSender.hpp"
#include "orvnotify/orvnotify.h"
#include "support/TestEnv.hpp"
#include "support/UdpReceiver.hpp"
#include "tools/orvnotify/ExitStatus.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 1000;
constexpr int kSlackMs = 2500;  // a loaded machine; the calls would otherwise take 5 s and more
// The pop-up's receiver: its name service (UDP 137) takes the query and never answers.
const char kSilentHost[] = "127.0.0.9";

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A TCP port that takes connections (the system's backlog does) and never says a word.
class SilentListener {
 public:
  SilentListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 8) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no listener");
    m_port = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(m_fd); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  uint16_t Port() const { return m_port; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

// The pop-up receiver's name service, UDP 137 of kSilentHost, which takes the query and
// never answers. Bound beside any name server of the machine (a wildcard socket on 137
// would answer instead), which needs root; without it the pop-up cases are left out.
class SilentNameService {
 public:
  SilentNameService() {
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(137);
    ::inet_pton(AF_INET, kSilentHost, &address.sin_addr);
    if (m_fd >= 0 && (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
                      ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~SilentNameService() {
    if (m_fd >= 0) ::close(m_fd);
  }
  SilentNameService(const SilentNameService&) = delete;
  SilentNameService& operator=(const SilentNameService&) = delete;
  bool Bound() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

class SilentPeers : public ::testing::Test {
 public:
  SilentNameService m_nameService;
  orvtest::UdpReceiver m_station;  // an SNMP manager that never acknowledges
  SilentListener m_syslog;         // a syslog server that never starts TLS
};

TEST_F(SilentPeers, TheLibraryCallsEndWithinTheirTimeOut) {
  const std::string station = "127.0.0.1:" + std::to_string(m_station.Port());
  const ORV_SnmpUser user = {"ops", ORV_SNMP_AUTH_SHA, "authpassword1", ORV_SNMP_PRIV_NONE, nullptr};
  ORV_SnmpNotification inform{};
  inform.destination = station.c_str();
  inform.version = 2;
  inform.inform = 1;
  inform.community = "public";
  inform.trapOid = "1.3.6.1.4.1.32473.0.1";
  inform.retries = 5;
  inform.timeoutMs = 5000;  // each attempt's own wait: the call's time-out comes first
  ORVEventLogOptions tls;
  InitEventLogOptions(&tls);
  tls.transport = ORV_SYSLOG_TLS;
  tls.timeoutMs = 10000;
  struct Case {
    const char* name;
    bool popup;
    int (*call)(SilentPeers& peers, const std::string& station, const ORV_SnmpUser& user,
                const ORV_SnmpNotification& inform, const ORVEventLogOptions& tls);
    int code;
  } cases[] = {
      {"CWMSSender::SetTimeout", true,
       [](SilentPeers&, const std::string&, const ORV_SnmpUser&, const ORV_SnmpNotification&, const ORVEventLogOptions&) {
         CWMSSender sender;
         sender.SetTimeout(kTimeoutMs);
         return sender.SendMessageA(kSilentHost, "monitor", "disk full", 9);
       },
       ORV_WMS_TIMEOUT},
      {"SendWMSMessageWithin", true,
       [](SilentPeers&, const std::string&, const ORV_SnmpUser&, const ORV_SnmpNotification&, const ORVEventLogOptions&) {
         return SendWMSMessageWithin(kSilentHost, "monitor", "disk full", 9, kTimeoutMs);
       },
       ORV_WMS_TIMEOUT},
      {"SendSNMPInformWithin", false,
       [](SilentPeers&, const std::string& to, const ORV_SnmpUser&, const ORV_SnmpNotification&, const ORVEventLogOptions&) {
         return SendSNMPInformWithin(to.c_str(), "public", nullptr, "141.0.1", "disk full", 5, 5000, kTimeoutMs);
       },
       ORV_SNMP_TIMEOUT},
      {"SendSNMPInformV3Within (engine discovery)", false,
       [](SilentPeers&, const std::string& to, const ORV_SnmpUser& u, const ORV_SnmpNotification&,
          const ORVEventLogOptions&) {
         return SendSNMPInformV3Within(to.c_str(), &u, nullptr, "141.0.1", "disk full", 5, 5000, kTimeoutMs);
       },
       ORV_SNMP_TIMEOUT},
      {"SendSNMPNotificationWithin", false,
       [](SilentPeers&, const std::string&, const ORV_SnmpUser&, const ORV_SnmpNotification& n,
          const ORVEventLogOptions&) { return SendSNMPNotificationWithin(&n, kTimeoutMs); },
       ORV_SNMP_TIMEOUT},
      {"SendSNMPTypedEventWithin", false,
       [](SilentPeers&, const std::string&, const ORV_SnmpUser&, const ORV_SnmpNotification& n,
          const ORVEventLogOptions&) {
         const ORV_SnmpTypedEvent event{"disk full", "", 3, "db1", 7};
         return SendSNMPTypedEventWithin(&n, &event, kTimeoutMs);
       },
       ORV_SNMP_TIMEOUT},
      {"OpenEventSourceWithin (TLS)", false,
       [](SilentPeers& peers, const std::string&, const ORV_SnmpUser&, const ORV_SnmpNotification&,
          const ORVEventLogOptions& options) {
         void* handle = nullptr;
         const int rc = OpenEventSourceWithin(peers.m_syslog.HostPort().c_str(), "silent", &options, kTimeoutMs, &handle);
         if (handle != nullptr) CloseEventSource(handle);
         return rc;
       },
       ORV_EVENT_TIMEOUT},
      {"CEventLogger::SetTimeout (TLS)", false,
       [](SilentPeers& peers, const std::string&, const ORV_SnmpUser&, const ORV_SnmpNotification&,
          const ORVEventLogOptions& options) {
         CEventLogger logger("silent", peers.m_syslog.HostPort().c_str());
         logger.SetOptions(&options);
         logger.SetTimeout(kTimeoutMs);
         return logger.OpenSource();
       },
       ORV_EVENT_TIMEOUT},
  };
  for (const Case& c : cases) {
    if (c.popup && !m_nameService.Bound()) {
      std::printf("%s left out: UDP 137 of %s cannot be bound here\n", c.name, kSilentHost);
      continue;
    }
    const auto start = Clock::now();
    EXPECT_EQ(c.call(*this, station, user, inform, tls), c.code) << c.name;
    const long long elapsed = MsSince(start);
    EXPECT_LT(elapsed, kTimeoutMs + kSlackMs) << c.name;
    EXPECT_GE(elapsed, kTimeoutMs - 50) << c.name << ": the peer was not silent";
    EXPECT_EQ(cli::ExitStatusFor(c.code), cli::kExitTimeout) << c.name;
  }
}

// The same budget as the request's timeout field, from an option and from a URL.
TEST_F(SilentPeers, TheCommandLineAndDestinationsGiveUpAtTimeout) {
  const std::string station = "127.0.0.1:" + std::to_string(m_station.Port());
  const std::string user = " --user ops --auth sha --auth-password-env SILENT_AUTH";
  std::vector<std::string> cases = {
      std::string("popup --to ") + kSilentHost + " --timeout 1 'disk full'",
      "trap --version 2c --inform --to " + station + " --retries 50 --timeout 1 --specific 1 'disk full'",
      "trap --version 3 --inform --to " + station + user + " --retries 50 --timeout 1 --specific 1 'disk full'",
      "trap --version 2c --inform --to " + station + " --timeout 1 --severity error --specific 1 'disk full'",
      "event --server " + m_syslog.HostPort() + " --transport tls --timeout 1 'disk full'",
      std::string("send -t 'disk full' -b x --timeout 1 popup://") + kSilentHost + "/",
      "send -t 'disk full' -b x 'inform://public@" + station + "/?retries=50&timeout=1'",
      "send -t 'disk full' -b x 'event://" + m_syslog.HostPort() + "/?transport=tls&timeout=1'",
  };
  for (const std::string& args : cases) {
    if (args.find("popup") != std::string::npos && !m_nameService.Bound()) {
      std::printf("%s left out: UDP 137 of %s cannot be bound here\n", args.c_str(), kSilentHost);
      continue;
    }
    const auto start = Clock::now();
    std::string out;
    EXPECT_EQ(orvtest::RunCommand("SILENT_AUTH=authpassword1 " + orvtest::CliPath() + " " + args + " 2>&1", &out),
              cli::kExitTimeout)
        << args << ": " << out;
    const long long elapsed = MsSince(start);
    EXPECT_LT(elapsed, kTimeoutMs + kSlackMs) << args;
    EXPECT_GE(elapsed, kTimeoutMs - 50) << args << ": the peer was not silent";
  }
}

}  // namespace
