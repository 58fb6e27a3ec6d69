// The machine's log through syslog(3): severities of event types and identities.
#include "source/platform/SysLog.hpp"

#include <gtest/gtest.h>
#include <syslog.h>


namespace {

using namespace syslogsource;

// Tables and direct calls check how event types become syslog severities, with unlisted types such
// as 3 and -1 giving LOG_INFO, and how source names become identities.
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
  // Colon, space and bracket each become one underscore, hence the three before x.
  EXPECT_EQ(SyslogIdentity("My App: [x]\n\xe9"), "My_App___x___");
  EXPECT_EQ(SyslogIdentity(""), "-");
  EXPECT_EQ(SyslogIdentity(std::string(100, 'a')), std::string(48, 'a'));
}

}  // namespace
