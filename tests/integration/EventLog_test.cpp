// Event reports against a real rsyslogd that owns /dev/log and writes each message as
// "TAG|SEVERITY|FACILITY|MSG" (tests/peers/rsyslog.sh): each report arrives once with
// its identity, severity, category, identifier and text.
// peers: rsyslog
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "orvnotify/CEventLogger.hpp"
#include "orvnotify/orvnotify_event.h"
#include "source/platform/Registry.hpp"
#include "support/TestEnv.hpp"

namespace {

// Sends reports through the C++ class, the C functions and the command-line program, then reads
// them back from the file the syslog daemon writes. Each test makes its own source name and gets a
// registry directory of its own through the environment, which child programs inherit. LinesWith
// is the common way back: it sends one more report as a sentinel, waits for it to appear, and
// returns the lines that carry the marker. Reports must therefore be sent before LinesWith is
// called for them.
class EventLogRsyslogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = orvtest::PeerValue("rsyslog", "file");
    // A fatal failure here keeps the test body from running, so a missing daemon does not show up
    // as a row of timeouts.
    ASSERT_FALSE(m_log.empty()) << "the rsyslog peer is not running";
    ::setenv("ORVNOTIFY_REGISTRY_DIR", m_dir.File("registry").c_str(), 1);
  }
  // The variable belongs to the whole process, so it is cleared to keep one test's registry from
  // reaching the next.
  void TearDown() override { ::unsetenv("ORVNOTIFY_REGISTRY_DIR"); }

  // A source name no other test run uses.
  static std::string UniqueSource(const char* prefix) {
    // The counter is shared by all tests of the process. The "x" keeps the two numbers apart:
    // process 12 with count 3 gives 12x3 and process 1 with count 23 gives 1x23, where plain
    // joining would give 123 for both.
    static int counter = 0;
    return std::string(prefix) + std::to_string(::getpid()) + "x" + std::to_string(++counter);
  }

  // The log lines that contain marker, once a later sentinel from the same source shows
  // that everything before it was written.
  std::vector<std::string> LinesWith(const std::string& source, const std::string& marker) {
    // The sentinel contains the marker itself, so the loop below has to leave it out or each count
    // would be one too high.
    std::string sentinel = "sentinel-" + marker;
    CEventLogger logger(source.c_str());
    // These checks are EXPECT because ASSERT returns without a value and cannot be used in a
    // function that returns a vector.
    EXPECT_EQ(logger.OpenSource(0, 0), ORV_OK);
    EXPECT_EQ(logger.ReportEventA(4, 0, 0x0005000A, sentinel.c_str()), ORV_OK);
    // Waiting for the sentinel instead of for the marker lets a test detect duplicates and lost
    // reports: once the sentinel is there, the count of earlier lines is final. This relies on the
    // daemon writing messages in the order they arrive.
    EXPECT_TRUE(orvtest::WaitUntil([&] { return orvtest::ReadFile(m_log).find(sentinel) != std::string::npos; }))
        << "no sentinel in " << m_log;
    std::vector<std::string> lines;
    std::istringstream in(orvtest::ReadFile(m_log));
    for (std::string line; std::getline(in, line);)
      if (line.find(marker) != std::string::npos && line.find(sentinel) == std::string::npos) lines.push_back(line);
    return lines;
  }

  orvtest::TempDir m_dir;
  std::string m_log;
};

TEST_F(EventLogRsyslogTest, EachReportArrivesOnceWithItsFields) {
  std::string source = UniqueSource("orvit");
  ASSERT_EQ(CEventLogger::CreateSource(source.c_str(), nullptr, 0), ORV_OK);
  CEventLogger logger(source.c_str());
  ASSERT_EQ(logger.OpenSource(0, 0), ORV_OK);
  std::string marker = "marker-" + source;
  // The text has a line break on purpose, since a report must stay one line in the log; the daemon
  // writes the break as #012.
  std::string text = "scan found 2 files\nfirst: " + marker;
  // The event number is the low 16 bits of the identifier: 0xC0050384 ends in 0x0384, which is
  // 900.
  ASSERT_EQ(logger.ReportEventA(1, 1, 0xC0050384, text.c_str()), ORV_OK);

  std::vector<std::string> lines = LinesWith(source, marker);
  ASSERT_EQ(lines.size(), 1u);
  // After the tag with the process id come severity 3 (error) and facility 1 (user), then the
  // bracketed fields.
  std::string expected = source + "[" + std::to_string(::getpid()) + "]:|3|1| " +
                         "[category=\"Infection\" event=\"900\" id=\"0xC0050384\" type=\"error\"";
  // Only the beginning is compared here, so fields between the type and the user id do not matter
  // to this test.
  EXPECT_EQ(lines[0].substr(0, expected.size()), expected) << lines[0];
  EXPECT_NE(lines[0].find(" uid=\"" + std::to_string(::getuid()) + "\"] scan found 2 files#012first: " + marker),
            std::string::npos)
      << lines[0];
}

TEST_F(EventLogRsyslogTest, EventTypesArriveWithTheirSeverities) {
  std::string source = UniqueSource("orvsev");
  ASSERT_EQ(CreateEventSource(source.c_str(), nullptr, 0), ORV_OK);
  void* handle = nullptr;
  ASSERT_EQ(OpenEventSource(nullptr, source.c_str(), &handle), ORV_OK);
  // Some types share a severity: 0 and 8 both arrive as 5, 2 and 16 both as 4. The type name is
  // checked as well, because the severity alone would not tell them apart.
  struct {
    int type;
    const char* severity;
    const char* name;
  } cases[] = {{0, "5", "success"},       {1, "3", "error"},         {2, "4", "warning"},
               {4, "6", "information"}, {8, "5", "audit success"}, {16, "4", "audit failure"}};
  for (const auto& c : cases) {
    std::string text = "type-" + std::to_string(c.type) + "-" + source;
    ASSERT_EQ(ReportEventLogEx(handle, c.type, 6, 0x40050320, text.c_str(), (const char*)nullptr), ORV_OK);
  }
  // All reports are sent before the first is read back. The dash after the number matters:
  // "type-1-" does not match the line of "type-16-".
  for (const auto& c : cases) {
    std::string marker = "type-" + std::to_string(c.type) + "-" + source;
    std::vector<std::string> lines = LinesWith(source, marker);
    ASSERT_EQ(lines.size(), 1u) << marker;
    EXPECT_NE(lines[0].find(std::string("]:|") + c.severity + "|1| [category=\"Other\" event=\"800\""),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(std::string("type=\"") + c.name + "\""), std::string::npos) << lines[0];
  }
  CloseEventSource(handle);
}

TEST_F(EventLogRsyslogTest, ReportEventLogWritesThroughTheDefaultSource) {
  std::string source = UniqueSource("orvdef");
  // The default source takes the place of a handle, so it has to be set before ReportEventLog is
  // called.
  ASSERT_EQ(InitDefaultEventSource(source.c_str()), ORV_OK);
  std::string marker = "default-" + source;
  // No identifier is passed in this call. The line is expected to carry 0x0005000A, whose low 16
  // bits give event 10.
  ASSERT_EQ(ReportEventLog(2, 3, marker.c_str()), ORV_OK);
  std::vector<std::string> lines = LinesWith(source, marker);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(source + "[" + std::to_string(::getpid()) + "]:|4|1| [category=\"Pattern\" event=\"10\" "
                          "id=\"0x0005000A\" type=\"warning\""),
            std::string::npos)
      << lines[0];
}

TEST_F(EventLogRsyslogTest, TheFrontEndRegistersReportsAndRemoves) {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  ASSERT_NE(cli, nullptr);
  std::string source = UniqueSource("orvcli");
  std::string run = std::string(cli) + " event --source " + source;
  ASSERT_EQ(orvtest::RunCommand(run + " --create-source"), 0);
  // The shared library is its own message file, named as it was loaded (the soname).
  CRegistry key(("SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + source).c_str());
  char file[300];
  ASSERT_TRUE(key.Open() && key.ReadString("EventMessageFile", file, sizeof file));
  // The registered value must be a full path, and the access check after it shows that the file
  // can be read.
  EXPECT_EQ(std::string(file), std::string(std::getenv("ORV_BINARY_DIR")) + "/lib/liborvnotify.so.1");
  EXPECT_EQ(::access(file, R_OK), 0);
  std::string marker = "cli-" + source;
  // The id 0x400500C8 ends in 0x00C8, so the event number is 200. The input ends in a newline,
  // which the check of the line's end below depends on.
  ASSERT_EQ(orvtest::RunCommand("printf 'from stdin %s\\n' " + marker + " | " + run +
                                " --type success --category 4 --id 0x400500C8 -"),
            0);
  std::vector<std::string> lines = LinesWith(source, marker);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("]:|5|1| [category=\"Scan Engine\" event=\"200\" id=\"0x400500C8\" type=\"success\""),
            std::string::npos)
      << lines[0];
  // "from stdin " has 11 characters, so this takes exactly the tail that should hold the text. If
  // the input's final newline were sent along, #012 would stand after the marker and the
  // comparison would fail.
  EXPECT_EQ(lines[0].substr(lines[0].size() - marker.size() - 11), "from stdin " + marker);  // no #012

  ASSERT_EQ(orvtest::RunCommand(run + " --remove-source"), 0);
  std::string output;
  // No registration is needed to report: the line goes out under the source's name.
  EXPECT_EQ(orvtest::RunCommand(run + " unregistered-" + marker + " 2>&1", &output), 0) << output;
  EXPECT_EQ(LinesWith(source, "unregistered-" + marker).size(), 1u);
  // Removing what is not there names the registry.
  EXPECT_EQ(orvtest::RunCommand(run + " --remove-source 2>&1", &output), 1);
  // Two lines are expected: the library's error first, then the program's own explanation with the
  // source and the registry directory.
  EXPECT_EQ(output, "orvnotify: event: -6000045 the event source's registry key could not be opened, created, "
                    "read or written\norvnotify: event: no source '" + source + "' is registered under " +
                    m_dir.File("registry") + ", or that registry cannot be written\n");
  EXPECT_EQ(orvtest::RunCommand(run + " --type loud x 2>/dev/null"), 2);
}

// An ordinary user reports without any set-up, and a registration of theirs lands in
// their own state directory.
TEST_F(EventLogRsyslogTest, AnOrdinaryUserNeedsNoSetUp) {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  ASSERT_NE(cli, nullptr);
  std::string state = m_dir.File("state");
  // The new directory is handed to nobody so that user can write in it, and the parent is opened
  // to 755 so that user can reach it. Changing the owner needs root.
  ASSERT_EQ(orvtest::RunCommand("mkdir -p " + state + " && chown nobody " + state + " && chmod 755 " + m_dir.File(".")), 0);
  std::string source = UniqueSource("orvuser");
  // The fixture's registry variable is removed, or the child would use that directory instead of
  // its own state directory. HOME points nowhere, so XDG_STATE_HOME is what decides the place.
  std::string as = "env -u ORVNOTIFY_REGISTRY_DIR HOME=/nonexistent XDG_STATE_HOME=" + state +
                   " setpriv --reuid=nobody --regid=nogroup --clear-groups " + std::string(cli) + " event --source " +
                   source;
  std::string output;
  EXPECT_EQ(orvtest::RunCommand(as + " 'from nobody' 2>&1", &output), 0) << output;
  EXPECT_EQ(LinesWith(source, "from nobody").size(), 1u);
  EXPECT_EQ(orvtest::RunCommand(as + " --create-source 2>&1", &output), 0) << output;
  // The backslashes of the registry key become directory levels below the state directory.
  std::string key = state + "/orvnotify/registry/SYSTEM/CurrentControlSet/Services/EventLog/Application/" + source;
  EXPECT_EQ(::access(key.c_str(), F_OK), 0) << key;
  // A registry that cannot be written is named, with the variable that moves it.
  EXPECT_EQ(orvtest::RunCommand("env ORVNOTIFY_REGISTRY_DIR=/proc/orvnotify setpriv --reuid=nobody --regid=nogroup "
                                "--clear-groups " + std::string(cli) + " event --source x --create-source 2>&1",
                                &output),
            1);
  // Directories cannot be created under /proc, so the registration fails whatever the rights of
  // the user.
  EXPECT_EQ(output, "orvnotify: event: -6000045 the event source's registry key could not be opened, created, read or "
                    "written\norvnotify: event: the registry under /proc/orvnotify cannot be written "
                    "(ORVNOTIFY_REGISTRY_DIR names another)\n");
}

}  // namespace
