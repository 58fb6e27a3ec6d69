// The journal's native protocol, against a datagram socket of the test's own (the
// journal itself cannot run without systemd here): the fields of a report, the
// binary-safe form of a value with a line end, the sealed memfd of an entry too large for
// one datagram, and syslog(3) when the socket has no reader.
#include "source/platform/JournalNative.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orvnotify/orvnotify_event.h"
#include "support/JournalReceiver.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string Binary(const std::string& name, const std::string& value) {
  std::string out = name + "\n";
  uint64_t n = value.size();
  for (int i = 0; i < 8; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  return out + value + "\n";
}

TEST(JournalNative, ValuesWithALineEndGoBinarySafe) {
  EXPECT_EQ(journal::Serialize({{"A", "one"}, {"B", ""}, {"C", "x=y"}}), "A=one\nB=\nC=x=y\n");
  std::string two = journal::Serialize({{"MESSAGE", "a\nb"}, {"P", "3"}});
  EXPECT_EQ(two, std::string("MESSAGE\n\x03\0\0\0\0\0\0\0a\nb\nP=3\n", 24));
  EXPECT_EQ(journal::Serialize({{"M", "\n"}}), Binary("M", "\n"));
}

// The entry without its SYSLOG_PID field (the front end's process id is its own).
std::string WithoutPid(std::string bytes) {
  size_t at = bytes.find("SYSLOG_PID=");
  if (at != std::string::npos) bytes.erase(at - 1, bytes.find('\n', at) - at + 1);
  return bytes;
}

class JournalSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("ORVNOTIFY_JOURNAL_SOCKET", m_path.c_str(), 1); }
  void TearDown() override { ::unsetenv("ORVNOTIFY_JOURNAL_SOCKET"); }
  std::string Fields(const std::string& message, int priority, int facility, const std::string& identifier,
                     unsigned category, unsigned long id, const std::string& pid = std::to_string(::getpid())) {
    std::string m = message.find('\n') == std::string::npos ? "MESSAGE=" + message + "\n" : Binary("MESSAGE", message);
    return m + "PRIORITY=" + std::to_string(priority) + "\nSYSLOG_FACILITY=" + std::to_string(facility) +
           "\nSYSLOG_IDENTIFIER=" + identifier + (pid.empty() ? "" : "\nSYSLOG_PID=" + pid) + "\nORVNOTIFY_CATEGORY=" +
           std::to_string(category) + "\nORVNOTIFY_EVENT_ID=" + std::to_string(id) + "\n";
  }
  orvtest::TempDir m_dir;
  std::string m_path = m_dir.File("journal.socket");
};

TEST_F(JournalSourceTest, AReportIsOneEntryWithItsFields) {
  orvtest::JournalReceiver journal(m_path);
  ASSERT_TRUE(journal.Bound());
  ORVEventLogOptions options;
  InitEventLogOptions(&options);
  options.facility = 18;  // local2
  void* handle = nullptr;
  ASSERT_EQ(OpenEventSourceEx(nullptr, "Journal Src", &options, &handle), ORV_OK);
  ASSERT_EQ(ReportEventLogEx(handle, ORV_EVENTLOG_ERROR, 2, 0xC0050384, "disk full\non /var", (const char*)nullptr),
            ORV_OK);
  orvtest::JournalDatagram got;
  ASSERT_TRUE(journal.Receive(&got));
  EXPECT_FALSE(got.viaMemfd);
  EXPECT_EQ(got.bytes, Fields("disk full\non /var", 3, 18, "Journal_Src", 2, 0xC0050384));
  ASSERT_EQ(ReportEventLogEx(handle, ORV_EVENTLOG_SUCCESS, 0, 0x0005000A, "done", (const char*)nullptr), ORV_OK);
  ASSERT_TRUE(journal.Receive(&got));
  EXPECT_EQ(got.bytes, Fields("done", 5, 18, "Journal_Src", 0, 0x0005000A));
  CloseEventSource(handle);
}

TEST_F(JournalSourceTest, AnEntryOverTheDatagramLimitGoesInASealedMemfd) {
  orvtest::JournalReceiver journal(m_path);
  ASSERT_TRUE(journal.Bound());
  void* handle = nullptr;
  ASSERT_EQ(OpenEventSource(nullptr, "Big", &handle), ORV_OK);
  // An identifier outside the table shows its strings joined: 40 of 32767 bytes.
  std::string piece(32767, 'x');
  piece[100] = '\n';
  const char* s = piece.c_str();
#define S10 s, s, s, s, s, s, s, s, s, s
  ASSERT_EQ(ReportEventLogEx(handle, ORV_EVENTLOG_WARNING, 1, 77, S10, S10, S10, S10, (const char*)nullptr), ORV_OK);
#undef S10
  std::string text = piece;
  for (int i = 1; i < 40; ++i) text += " " + piece;
  orvtest::JournalDatagram got;
  ASSERT_TRUE(journal.Receive(&got));
  EXPECT_TRUE(got.viaMemfd);
  EXPECT_TRUE(got.sealed);
  EXPECT_TRUE(got.bytes == Fields(text, 4, 1, "Big", 1, 77)) << got.bytes.size();
  CloseEventSource(handle);
}

TEST_F(JournalSourceTest, TheFrontEndSendsOneEntryPerLine) {
  orvtest::JournalReceiver journal(m_path);
  ASSERT_TRUE(journal.Bound());
  std::string env = "ORVNOTIFY_JOURNAL_SOCKET=" + m_path + " ORVNOTIFY_REGISTRY_DIR=" + m_dir.File("registry") + " ";
  ASSERT_EQ(orvtest::RunCommand(env + orvtest::CliPath() + " event --source cli -p local5.alert --category 6 "
                                      "--id 12 \"$(printf 'one\\ntwo')\""),
            0);
  orvtest::JournalDatagram got;
  ASSERT_TRUE(journal.Receive(&got));
  EXPECT_EQ(WithoutPid(got.bytes), Fields("one", 1, 21, "cli", 6, 12, ""));
  ASSERT_TRUE(journal.Receive(&got));
  EXPECT_EQ(WithoutPid(got.bytes), Fields("two", 1, 21, "cli", 6, 12, ""));
  ASSERT_EQ(orvtest::RunCommand(env + orvtest::CliPath() + " event --source cli --one-record \"$(printf 'a\\nb')\""), 0);
  ASSERT_TRUE(journal.Receive(&got));
  EXPECT_EQ(WithoutPid(got.bytes), Fields("a\nb", 6, 1, "cli", 0, 0x0005000A, ""));
  EXPECT_FALSE(journal.Receive(&got, 200));
}

// A journal that reads nothing: once its queue is full a report fails within the send
// limit (5 s) instead of hanging.
TEST_F(JournalSourceTest, AJournalThatStopsReadingFailsTheReportInTime) {
  orvtest::JournalReceiver journal(m_path);
  ASSERT_TRUE(journal.Bound());
  void* handle = nullptr;
  ASSERT_EQ(OpenEventSource(nullptr, "Stuck", &handle), ORV_OK);
  auto start = std::chrono::steady_clock::now();
  int rc = ORV_OK;
  for (int i = 0; i < 1000 && rc == ORV_OK; ++i)
    rc = ReportEventLogEx(handle, 4, 0, 0x0005000A, "queued", (const char*)nullptr);
  EXPECT_EQ(rc, ORV_EVENT_SYSTEM - EAGAIN);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  CloseEventSource(handle);
}

// A socket left behind by a journal that is gone: the report goes to syslog(3) instead.
TEST_F(JournalSourceTest, ASocketWithoutReaderFallsBackToSyslog) {
  { orvtest::JournalReceiver gone(m_path); }
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, m_path.data(), m_path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);  // the path stays, a socket nobody reads
  ASSERT_TRUE(journal::IsSocket(m_path));
  void* handle = nullptr;
  ASSERT_EQ(OpenEventSource(nullptr, "Stale", &handle), ORV_OK);
  EXPECT_EQ(ReportEventLogEx(handle, 4, 0, 0x0005000A, "x", (const char*)nullptr), ORV_OK);
  CloseEventSource(handle);
  EXPECT_EQ(journal::SocketPath(), m_path);
  ::unsetenv("ORVNOTIFY_JOURNAL_SOCKET");
  EXPECT_EQ(journal::SocketPath(), "/run/systemd/journal/socket");
}

}  // namespace
