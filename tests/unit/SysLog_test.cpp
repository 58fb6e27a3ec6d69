// Event sources over syslog: severities, identities, handles and RFC 5424 over UDP.
#include "source/platform/SysLog.hpp"

#include <gtest/gtest.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <regex>

#include "support/SyslogReceiver.hpp"

namespace {

using namespace syslogsource;

// The values 0, 1, 2, 4, 8 and 16 have a severity of their own. Whatever else is passed falls back
// to LOG_INFO: 3 is not treated as 1 and 2 combined.
TEST(SysLog, EventTypesMapToSeverities) {
  struct {
    int type;
    int severity;
  } cases[] = {{0, LOG_NOTICE}, {1, LOG_ERR},    {2, LOG_WARNING}, {4, LOG_INFO},
               {8, LOG_NOTICE}, {16, LOG_WARNING}, {3, LOG_INFO},  {-1, LOG_INFO}};
  for (const auto& c : cases) EXPECT_EQ(SeverityOfEventType(c.type), c.severity) << c.type;
}

TEST(SysLog, IdentitiesArePrintableAsciiWithoutSeparators) {
  EXPECT_EQ(SyslogIdentity("ORVNotify"), "ORVNotify");
  // Each refused byte becomes one underscore and runs are not merged: colon, space and bracket
  // give the three before the x.
  EXPECT_EQ(SyslogIdentity("My App: [x]\n\xe9"), "My_App___x___");
  EXPECT_EQ(SyslogIdentity(""), "-");
  EXPECT_EQ(SyslogIdentity(std::string(100, 'a')), std::string(kMaxAppName, 'a'));
}

TEST(SysLog, Rfc5424LinesHaveTheHeaderFields) {
  std::string line = FormatRfc5424(LOG_ERR, "My App", "hello\nworld");
  // The priority is facility times 8 plus severity: user (1) and LOG_ERR (3) give 11. The two
  // dashes are the empty message id and structured data.
  std::regex header(R"(<11>1 \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z [!-~]+ My_App (\d+) - - hello\nworld)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, header)) << line;
  EXPECT_EQ(m[1], std::to_string(::getpid()));
  // An overlong message is cut so that header and text together fill the limit exactly.
  EXPECT_EQ(FormatRfc5424(LOG_INFO, "a", std::string(20000, 'x')).size(), kMaxDatagramBytes);
}

TEST(SysLog, UnknownAndClosedHandlesAreRefused) {
  int dummy = 0;
  EXPECT_EQ(ReportToSource(&dummy, 4, "x"), EBADF);
  EXPECT_EQ(ReportToSource(nullptr, 4, "x"), EBADF);
  EXPECT_FALSE(DeregisterSource(&dummy));
  int error = -1;
  void* handle = RegisterSource(nullptr, "Local", &error);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(DeregisterSource(handle));
  EXPECT_FALSE(DeregisterSource(handle));
  // The stale pointer must be recognised as closed, not followed.
  EXPECT_EQ(ReportToSource(handle, 4, "x"), EBADF);
}

// A report to a server name arrives as one RFC 5424 datagram on port 514.
TEST(SysLog, ARemoteSourceSendsOneDatagramToPort514) {
  // One IPv4 and one IPv6 address, so both address families are sent over.
  for (const char* host : {"127.0.0.11", "::1"}) {
    orvtest::SyslogReceiver receiver(host);
    if (!receiver.Bound()) {
      ADD_FAILURE_AT(__FILE__, __LINE__) << receiver.Error() << " (needs root)";
      continue;
    }
    int error = -1;
    std::string server = std::string("\\\\") + host;  // the UNC form names the same host
    void* handle = RegisterSource(server.c_str(), "Remote Src", &error);
    ASSERT_NE(handle, nullptr) << host << " error " << error;
    ASSERT_EQ(ReportToSource(handle, 2, "over udp"), 0);
    std::string got = receiver.Receive();
    // Event type 2 is LOG_WARNING (4), so the priority is 8 + 4 = 12.
    EXPECT_TRUE(std::regex_match(got, std::regex(R"(<12>1 \S+ \S+ Remote_Src \d+ - - over udp)"))) << got;
    // A further wait of 200 ms that brings nothing shows that the report was not sent twice.
    EXPECT_EQ(receiver.Receive(std::chrono::milliseconds(200)), "");
    EXPECT_TRUE(DeregisterSource(handle));
  }
}

}  // namespace
