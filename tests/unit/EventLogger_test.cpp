// Event sources through the C exports and CEventLogger: registration rules, opening,
// argument checks and what a report carries (seen at a UDP syslog receiver).
// locks: syslog-514
#include "orvnotify/CEventLogger.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "orvnotify/orvnotify.h"
#include "source/platform/ModuleFile.hpp"
#include "source/platform/Registry.hpp"
#include "support/SyslogReceiver.hpp"
#include "support/TestEnv.hpp"

namespace fs = std::filesystem;

namespace {

// Each test works in a registry directory of its own and judges the library by its return codes
// and by values read back through CRegistry. Most tests register a source, then open it, then
// report to it, and the order matters because an open depends on what registration left behind. A
// derived fixture adds a receiver and a source called Remote, so its tests can compare the text
// that arrives. The trailing backslash of this key lets a source name be appended directly as a
// subkey.
const std::string kBase = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";

class EventLoggerTest : public ::testing::Test {
 protected:
  // The variable is set before the test body runs, so the keys a test creates land under m_dir.
  // The message file holds only a short plain text, yet CreateEventSource accepts it, so
  // registration does not depend on a real message table.
  void SetUp() override {
    ::setenv("ORVNOTIFY_REGISTRY_DIR", m_dir.File("registry").c_str(), 1);
    m_messageFile = m_dir.File("messages.so");
    orvtest::WriteFile(m_messageFile, "table");
  }
  void TearDown() override { ::unsetenv("ORVNOTIFY_REGISTRY_DIR"); }

  // Returns "<missing>" both when the key does not open and when the value cannot be read, so a
  // failed comparison shows a readable text. The buffer has room for a path of 260 characters, the
  // longest that registration takes.
  static std::string StringValue(const std::string& source, const char* name) {
    CRegistry key((kBase + source).c_str());
    char text[300];
    return key.Open() && key.ReadString(name, text, sizeof text) ? text : "<missing>";
  }
  // A key or value that cannot be read gives -1. Where long is wider than 32 bits no stored number
  // can be mistaken for it, because every uint32_t then converts to a non-negative long.
  static long DwordValue(const std::string& source, const char* name) {
    CRegistry key((kBase + source).c_str());
    uint32_t v = 0;
    return key.Open() && key.ReadDword(name, &v) ? static_cast<long>(v) : -1;
  }

  // GoogleTest builds a new fixture object for each test, so a source registered in one test is
  // not there in the next.
  orvtest::TempDir m_dir;
  std::string m_messageFile;
};

TEST_F(EventLoggerTest, CreateSourceWritesTheFiveValues) {
  ASSERT_EQ(CreateEventSource("Mine", m_messageFile.c_str(), 3), ORV_OK);
  for (const char* name : {"CategoryMessageFile", "EventMessageFile", "ParameterMessageFile"})
    EXPECT_EQ(StringValue("Mine", name), m_messageFile) << name;
  EXPECT_EQ(DwordValue("Mine", "CategoryCount"), 3);
  EXPECT_EQ(DwordValue("Mine", "TypesSupported"), 7);
  void* handle = nullptr;
  ASSERT_EQ(OpenEventSource(nullptr, "Mine", &handle), ORV_OK);
  EXPECT_NE(handle, nullptr);
  EXPECT_EQ(CloseEventSource(handle), ORV_OK);
  // A null handle closes with ORV_OK, so a caller can close without asking first whether the open
  // succeeded.
  EXPECT_EQ(CloseEventSource(nullptr), ORV_OK);
}

TEST_F(EventLoggerTest, WithoutAMessageFileTheLibraryIsItsOwn) {
  std::string own = OwnModulePath();
  ASSERT_FALSE(own.empty());
  // A null source together with a null file registers the name ORVNotify. With a file given, a
  // null source is refused, as CreateSourceChecksItsArguments shows, so the default name goes only
  // with the default file.
  ASSERT_EQ(CreateEventSource(nullptr, nullptr, 3), ORV_OK);
  EXPECT_EQ(StringValue("ORVNotify", "EventMessageFile"), own);
  EXPECT_EQ(DwordValue("ORVNotify", "CategoryCount"), 6);  // the count given is ignored
  EXPECT_EQ(DwordValue("ORVNotify", "TypesSupported"), 7);
  ASSERT_EQ(CEventLogger::CreateSource("", "", 9), ORV_OK);  // empty means the same
  EXPECT_EQ(DwordValue("ORVNotify", "CategoryCount"), 6);
}

TEST_F(EventLoggerTest, InitDefaultEventSourceRegistersAndOpens) {
  ASSERT_EQ(InitDefaultEventSource(nullptr), ORV_OK);
  EXPECT_EQ(StringValue("ORVNotify", "EventMessageFile"), OwnModulePath());
  EXPECT_EQ(DwordValue("ORVNotify", "CategoryCount"), 6);
  EXPECT_EQ(ReportEventLog(4, 1, "through the default source"), ORV_OK);
  // An existing registration is opened as it is.
  ASSERT_EQ(CreateEventSource("Named", m_messageFile.c_str(), 2), ORV_OK);
  ASSERT_EQ(InitDefaultEventSource("Named"), ORV_OK);
  // A registration with the library's own file would hold 6 here, so the 2 shows that the call
  // kept the existing values.
  EXPECT_EQ(DwordValue("Named", "CategoryCount"), 2);
}

TEST_F(EventLoggerTest, CreateSourceChecksItsArguments) {
  struct Case {
    std::string source;
    // Asks for a null pointer, which the std::string in source cannot express. Rows with an empty
    // file use the library's own, so their refusal comes from the name alone.
    bool nullSource;
    std::string file;
    int expected;
  } cases[] = {
      {"", true, "x", ORV_EVENT_BAD_SOURCE},          // a file without a source
      {"", false, "x", ORV_EVENT_BAD_SOURCE},
      {std::string(205, 's'), false, "", ORV_EVENT_BAD_SOURCE},
      {"S", false, std::string(261, 'f'), ORV_EVENT_FILE_TOO_LONG},
      {"S", false, "/nonexistent/file.so", ORV_EVENT_MESSAGE_FILE},
      {"..", false, "", ORV_EVENT_BAD_SOURCE},        // names that would leave the key
      {"A\\B", false, "", ORV_EVENT_BAD_SOURCE},
      {"../../../../../../etc", false, "", ORV_EVENT_BAD_SOURCE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateEventSource(c.nullSource ? nullptr : c.source.c_str(), c.file.c_str(), 1), c.expected)
        << c.source.substr(0, 20) << " / " << c.file.substr(0, 20);
  }
  // The longest name that fits (204) and the longest path (260) are taken.
  std::string longFile = m_dir.File(std::string(260 - m_dir.Path().size() - 1, 'm'));
  // If the directory path has 20 characters, the name gets 260 - 20 - 1 = 239, the 1 being the
  // separator. The file has to exist, since an inaccessible one is refused with
  // ORV_EVENT_MESSAGE_FILE.
  orvtest::WriteFile(longFile, "x");
  EXPECT_EQ(CreateEventSource(std::string(204, 's').c_str(), longFile.c_str(), 1), ORV_OK);
  // Nothing but the registry appeared in the temporary directory.
  for (const auto& entry : fs::directory_iterator(m_dir.Path()))
    EXPECT_TRUE(entry.path() == m_dir.File("registry") || entry.is_regular_file()) << entry.path();
}

TEST_F(EventLoggerTest, AnUnreadableMessageFileIsTraced) {
  std::string trace = m_dir.File("trace.log");
  int old = SetDebugOption(trace.c_str(), 1);
  EXPECT_EQ(CreateEventSource("S", "/nonexistent/messages.so", 1), ORV_EVENT_MESSAGE_FILE);
  SetDebugOption(nullptr, old);
  EXPECT_NE(orvtest::ReadFile(trace).find(
                "ORVNotify(CEventLoggerImpl::CreateSource):Can not access file /nonexistent/messages.so!"),
            std::string::npos)
      << orvtest::ReadFile(trace);
}

TEST_F(EventLoggerTest, OpenEventSourceFollowsTheRegistration) {
  void* handle = reinterpret_cast<void*>(1);
  // Never registered: it opens under its own name all the same.
  EXPECT_EQ(OpenEventSource(nullptr, "Missing", &handle), ORV_OK);
  EXPECT_NE(handle, nullptr);
  EXPECT_EQ(CloseEventSource(handle), ORV_OK);
  EXPECT_EQ(RemoveEventSource("Missing"), ORV_EVENT_REGISTRY);  // opening registered nothing
  EXPECT_EQ(OpenEventSource(nullptr, nullptr, &handle), ORV_EVENT_BAD_SOURCE);
  EXPECT_EQ(OpenEventSource(nullptr, "", &handle), ORV_EVENT_BAD_SOURCE);
  // A missing output pointer gets the same code as a bad name, so ORV_EVENT_BAD_SOURCE alone does
  // not tell which argument was wrong.
  EXPECT_EQ(OpenEventSource(nullptr, "Mine", nullptr), ORV_EVENT_BAD_SOURCE);
  EXPECT_EQ(OpenEventSource(nullptr, std::string(205, 's').c_str(), &handle), ORV_EVENT_BAD_SOURCE);
  EXPECT_EQ(OpenEventSource(nullptr, "..", &handle), ORV_EVENT_BAD_SOURCE);

  ASSERT_EQ(CreateEventSource("Mine", m_messageFile.c_str(), 1), ORV_OK);
  // The registration stays while its file goes. Opening checks the recorded file again, so a
  // source that registered well can fail to open later.
  ASSERT_EQ(::unlink(m_messageFile.c_str()), 0);
  EXPECT_EQ(OpenEventSource(nullptr, "Mine", &handle), ORV_EVENT_MESSAGE_FILE);
  // A key without its value cannot be read.
  CRegistry((kBase + "Bare").c_str()).Create();
  // "Missing" has no key at all and opens, while "Bare" has a key without values and does not: an
  // absent registration is accepted, an incomplete one is an error.
  EXPECT_EQ(OpenEventSource(nullptr, "Bare", &handle), ORV_EVENT_REGISTRY);
}

TEST_F(EventLoggerTest, RemoveSourceDeletesTheKeyWithItsSubkeys) {
  ASSERT_EQ(CreateEventSource("Gone", m_messageFile.c_str(), 1), ORV_OK);
  ASSERT_EQ(CreateEventSource("Kept", m_messageFile.c_str(), 1), ORV_OK);
  CRegistry sub((kBase + "Gone\\Sub\\Deeper").c_str());
  ASSERT_TRUE(sub.WriteDword("V", 1));
  sub.Close();
  EXPECT_EQ(RemoveEventSource("Gone"), ORV_OK);
  EXPECT_FALSE(CRegistry((kBase + "Gone").c_str()).Open());
  EXPECT_TRUE(CRegistry((kBase + "Kept").c_str()).Open());
  EXPECT_EQ(RemoveEventSource("Gone"), ORV_EVENT_REGISTRY);  // no longer there
  // Empty, null and overlong names return ORV_OK here, unlike a well-formed name without a key,
  // which gives ORV_EVENT_REGISTRY. Creating a source with 205 characters is refused, so removal
  // is the more lenient of the two.
  EXPECT_EQ(RemoveEventSource(""), ORV_OK);
  EXPECT_EQ(RemoveEventSource(nullptr), ORV_OK);
  EXPECT_EQ(RemoveEventSource(std::string(205, 's').c_str()), ORV_OK);
  EXPECT_EQ(CEventLogger::RemoveSource(".."), ORV_EVENT_BAD_SOURCE);
  EXPECT_TRUE(CRegistry("SYSTEM").Open());  // the parents stay
}

TEST_F(EventLoggerTest, ReportsCheckTheirStrings) {
  ASSERT_EQ(CreateEventSource("Mine", m_messageFile.c_str(), 1), ORV_OK);
  CEventLogger logger("Mine");
  EXPECT_EQ(logger.ReportEventA(4, 1, 0x400500C8, "not open yet"), ORV_EVENT_NOT_OPEN);
  ASSERT_EQ(logger.OpenSource(0, 0), ORV_OK);
  // The limit is 32767 characters: 32768 is the first length refused, and 40000 lies well past it.
  std::string longest(32767, 'x'), tooLong(32768, 'x'), huge(40000, 'x');
  EXPECT_EQ(logger.ReportEventA(4, 1, 0x400500C8, longest.c_str()), ORV_OK);
  EXPECT_EQ(logger.ReportEventA(4, 1, 0x400500C8, tooLong.c_str()), ORV_EVENT_BAD_STRING);
  EXPECT_EQ(logger.ReportEventA(4, 1, 0x400500C8, huge.c_str()), ORV_EVENT_BAD_STRING);
  EXPECT_EQ(logger.ReportEventA(4, 1, 0x400500C8, nullptr), ORV_EVENT_BAD_STRING);
  const char* some[] = {"a", nullptr};
  EXPECT_EQ(logger.ReportEventA(4, 1, 0x400500C8, 2, some), ORV_EVENT_BAD_STRING);
  EXPECT_EQ(logger.ReportEventA(4, 1, 0x400500C8, 1, nullptr), ORV_EVENT_BAD_STRING);
  // With a count of 0 the array is not needed and may be null; with a count of 1 the same null is
  // refused.
  EXPECT_EQ(logger.ReportEventA(4, 1, 0x400500C8, 0, nullptr), ORV_OK);
  EXPECT_EQ(logger.CloseSource(), ORV_OK);
  EXPECT_EQ(logger.ReportEventA(4, 1, 0x400500C8, "closed"), ORV_EVENT_NOT_OPEN);

  void* handle = nullptr;
  ASSERT_EQ(OpenEventSource(nullptr, "Mine", &handle), ORV_OK);
  EXPECT_EQ(ReportEventLogEx(handle, 4, 1, 0x400500C8, huge.c_str(), (const char*)nullptr), ORV_EVENT_BAD_STRING);
  // The null pointer ends the list, so here it means no strings at all and is accepted. In the
  // single-string ReportEventA a null is a bad string.
  EXPECT_EQ(ReportEventLogEx(handle, 4, 1, 0x400500C8, (const char*)nullptr), ORV_OK);
  CloseEventSource(handle);
  // A closed or made-up handle is refused by the system, not followed.
  EXPECT_EQ(ReportEventLogEx(handle, 4, 1, 0x400500C8, "x", (const char*)nullptr), ORV_EVENT_SYSTEM - EBADF);
  // The errno value is subtracted from ORV_EVENT_SYSTEM, so a caller can recover it from the code.
  // Null is an error for a report although CloseEventSource accepts it.
  EXPECT_EQ(ReportEventLogEx(nullptr, 4, 1, 0x400500C8, "x", (const char*)nullptr), ORV_EVENT_SYSTEM - EBADF);
}

// What a report carries, seen at a syslog receiver that the source names as its server.
class RemoteEventLoggerTest : public EventLoggerTest {
 protected:
  // The base runs first so that Remote is registered in the test's own directory. GTEST_FAIL
  // returns from this function, and GoogleTest skips the test body after a fatal failure in SetUp,
  // so an unbound receiver gives one clear message.
  void SetUp() override {
    EventLoggerTest::SetUp();
    if (!m_receiver.Bound()) GTEST_FAIL() << m_receiver.Error() << " (binding port 514 needs root)";
    ASSERT_EQ(CreateEventSource("Remote", nullptr, 0), ORV_OK);
  }
  orvtest::SyslogReceiver m_receiver{"127.0.0.12"};
};

TEST_F(RemoteEventLoggerTest, EachReportArrivesOnceWithItsFields) {
  CEventLogger logger("Remote", "127.0.0.12");
  ASSERT_EQ(logger.OpenSource(0, 0), ORV_OK);
  // The identifier has its top bit set and must be printed unsigned: 0xC00501F4 is 3221225472 +
  // 328180 = 3221553652, the id expected in the structured data.
  ASSERT_EQ(logger.ReportEventA(1, 3, 0xC00501F4, "pattern update failed\nretrying"), ORV_OK);
  std::string got = m_receiver.Receive();
  // A syslog priority is facility * 8 + severity, so 11 is 1 * 8 + 3, and 3 is the severity of an
  // error. The 1 after the bracket is the protocol version.
  EXPECT_EQ(got.substr(0, 6), "<11>1 ") << got;
  // The category and identifier go into the structured data, in decimal; the text alone
  // is the message.
  EXPECT_NE(got.find(" Remote " + std::to_string(::getpid()) +
                     " - [orvnotify@32473 category=\"3\" id=\"3221553652\" source=\"Remote\"] "
                     "pattern update failed\nretrying"),
            std::string::npos)
      << got;
  EXPECT_EQ(got.back(), 'g');  // the table's %0 leaves no line end
  // Nothing more may arrive, which shows that the line break inside the text did not split the
  // report in two.
  EXPECT_EQ(m_receiver.Receive(std::chrono::milliseconds(200)), "");
}

TEST_F(RemoteEventLoggerTest, TheVariableListTakesUpToOneHundredStrings) {
  void* handle = nullptr;
  ASSERT_EQ(OpenEventSource("127.0.0.12", "Remote", &handle), ORV_OK);
  // The table's texts use %1 only; an identifier outside it shows every string.
#define S10(p) p "0", p "1", p "2", p "3", p "4", p "5", p "6", p "7", p "8", p "9"
  // S10("a") joins adjacent literals into "a0" to "a9", so ten uses make exactly 100 strings, the
  // last being "j9".
  EXPECT_EQ(ReportEventLogEx(handle, 4, 2, 77, S10("a"), S10("b"), S10("c"), S10("d"), S10("e"), S10("f"),
                             S10("g"), S10("h"), S10("i"), S10("j"), (const char*)nullptr),
            ORV_OK);
  std::string got = m_receiver.Receive();
  EXPECT_NE(got.find("[orvnotify@32473 category=\"2\" id=\"77\" source=\"Remote\"]"), std::string::npos) << got;
  EXPECT_NE(got.find("] a0 a1 a2"), std::string::npos) << got;
  EXPECT_EQ(got.substr(got.size() - 6), " j8 j9") << got;
  // The extra "k0" is string 101. The whole call is refused, not cut to 100, and the code is
  // ORV_EVENT_BAD_SOURCE, not ORV_EVENT_BAD_STRING.
  EXPECT_EQ(ReportEventLogEx(handle, 4, 2, 77, S10("a"), S10("b"), S10("c"), S10("d"), S10("e"), S10("f"),
                             S10("g"), S10("h"), S10("i"), S10("j"), "k0", (const char*)nullptr),
            ORV_EVENT_BAD_SOURCE);
#undef S10
  ASSERT_EQ(ReportEventLogEx(handle, 8, 0, 0x0005000A, (const char*)nullptr), ORV_OK);
  // The next datagram must be the one just reported, with priority 1 * 8 + 5 = 13. Had the refused
  // call sent anything, it would be waiting ahead of it.
  got = m_receiver.Receive();
  EXPECT_EQ(got.substr(0, 5), "<13>1") << got;  // audit success: notice
  EXPECT_EQ(m_receiver.Receive(std::chrono::milliseconds(200)), "");
  CloseEventSource(handle);
}

TEST_F(RemoteEventLoggerTest, AServerNameStartingBeyondAsciiIsIgnored) {
  // The logger then writes to this machine: nothing reaches the receiver.
  CEventLogger logger("Remote", "\xC3\xA9tranger");
  // Both the open and the report succeed, so no return code tells the caller that the server name
  // was dropped.
  ASSERT_EQ(logger.OpenSource(0, 0), ORV_OK);
  EXPECT_EQ(logger.ReportEventA(4, 0, 0x0005000A, "local"), ORV_OK);
  EXPECT_EQ(m_receiver.Receive(std::chrono::milliseconds(200)), "");
}

}  // namespace
