// Messenger-service pop-ups delivered to Samba (smbd and nmbd on 127.0.0.2), by
// address (name learned by a node status query) and by computer name, through the C++
// class, the C export and the front end. smbd's message command writes each message
// it takes into a file of its own.
// peers: samba
// locks: samba-messages
#include <dirent.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "orvnotify/CWMSSender.hpp"
#include "orvnotify/orvnotify.h"
#include "support/PrivateHosts.hpp"
#include "support/TestEnv.hpp"

namespace {

std::set<std::string> MessageFiles(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

class WMSSamba : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    // The computer name resolves to the peer's address in this process only.
    ASSERT_TRUE(orvtest::UsePrivateHosts(orvtest::PeerValue("samba", "address") + " " +
                                             orvtest::PeerValue("samba", "name") + "\n",
                                         &why))
        << why;
  }
  void SetUp() override {
    m_dir = orvtest::PeerValue("samba", "messages_dir");
    ASSERT_FALSE(m_dir.empty()) << "the samba peer is not running";
    m_before = MessageFiles(m_dir);
  }
  // The text of the one message that arrived since SetUp (waits up to 10 seconds).
  std::string Arrived() {
    std::string file;
    orvtest::WaitUntil([&] {
      for (const std::string& name : MessageFiles(m_dir))
        if (!m_before.count(name)) {
          file = name;
          return true;
        }
      return false;
    });
    if (file.empty()) return "<nothing arrived>";
    m_before.insert(file);
    return orvtest::ReadFile(m_dir + "/" + file);
  }

  std::string m_dir;
  std::set<std::string> m_before;
};

std::string Text(size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26 + (i % 52 >= 26 ? 32 : 0));
  text.replace(0, std::min<size_t>(length, 6), std::string("Hello ").substr(0, std::min<size_t>(length, 6)));
  return text;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST_F(WMSSamba, ByAddressAndByNameShortAndLong) {
  const std::string address = orvtest::PeerValue("samba", "address");
  const std::string name = orvtest::PeerValue("samba", "name");
  for (const std::string& receiver : {address, name}) {
    for (size_t length : {5, 128, 129, 1600}) {
      std::string text = Text(length);
      CWMSSender sender;
      ASSERT_EQ(sender.SendMessageA(receiver.c_str(), "orvtest", text.data(), static_cast<unsigned>(length)), 0)
          << receiver << " " << length;
      EXPECT_EQ(Arrived(), text) << receiver << " " << length;
    }
  }
}

TEST_F(WMSSamba, CExportAndReuseOfOneSender) {
  std::string address = orvtest::PeerValue("samba", "address");
  EXPECT_EQ(SendWMSMessage(address.c_str(), "orvtest", "through the C export", 20), 0);
  EXPECT_EQ(Arrived(), "through the C export");

  CWMSSender sender;
  ASSERT_EQ(sender.SetReceiver(address.c_str()), 0);
  ASSERT_EQ(sender.SetSender("orvtest"), 0);
  for (const char* text : {"first of two", "second of two"}) {
    ASSERT_EQ(sender.SendMessageA(text, static_cast<unsigned>(std::string(text).size())), 0);
    EXPECT_EQ(Arrived(), text);
  }
}

TEST_F(WMSSamba, TraceShowsTheQueryAndTheFallBack) {
  orvtest::TempDir dir;
  std::string trace = dir.File("trace.log");
  SetDebugOption(trace.c_str(), 3);
  std::string address = orvtest::PeerValue("samba", "address");
  int rc = SendWMSMessage(address.c_str(), "orvtest", "traced", 6);
  SetDebugOption(nullptr, 0);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(Arrived(), "traced");
  std::string log = orvtest::ReadFile(trace);
  EXPECT_NE(log.find("ORVNotify(CWMSSenderImpl::Query_NetBIOS_Name):Buffer Dumpout (source/notify/wms/"
                     "WMSSenderImpl.cpp, "),
            std::string::npos);
  EXPECT_NE(log.find("Send >>>>\n-------------------------------------------------\n0x"), std::string::npos);
  EXPECT_NE(log.find("ORVNotify(CWMSSenderImpl::SendMessage_Single):Session closed after a single block"),
            std::string::npos);
}

// What Samba writes into its message file: smbd converts the text from its DOS code page
// (CP850) into UTF-8, as it does for its own client's messages. One row per fault.
TEST_F(WMSSamba, MessageFileShowsTheTextAsTyped) {
  struct Row {
    const char* fault;
    const char* lcAll;
    const char* wmsCharset;
    std::string text, arrived;
  } rows[] = {
      {"UTF-8 text was sent as raw bytes", "C.UTF-8", nullptr, "backup finished \xC3\xBC", "backup finished \xC3\xBC"},
      {"a legacy locale's text", "de_DE.ISO-8859-1", nullptr, "gr\xFC\xDF", "gr\xC3\xBC\xC3\x9F"},
      {"the single block counts converted bytes", "C.UTF-8", nullptr, Repeat("\xC3\xBC", 100), Repeat("\xC3\xBC", 100)},
      {"the 1600-byte limit counts converted bytes", "C.UTF-8", nullptr, Repeat("\xC3\xBC", 1000),
       Repeat("\xC3\xBC", 1000)},
      // CP437 writes a cent sign as 0x9B, which the receiver's CP850 reads as o-slash.
      {"ORVNOTIFY_WMS_CHARSET chooses the code page", "C.UTF-8", "CP437", "\xC2\xA2", "\xC3\xB8"},
  };
  const std::string receiver = orvtest::PeerValue("samba", "name");
  for (const Row& row : rows) {
    setenv("LC_ALL", row.lcAll, 1);
    if (row.wmsCharset != nullptr) setenv("ORVNOTIFY_WMS_CHARSET", row.wmsCharset, 1);
    CWMSSender sender;
    int rc = sender.SendMessageA(receiver.c_str(), "orvtest", row.text.data(), static_cast<unsigned>(row.text.size()));
    unsetenv("LC_ALL");
    unsetenv("ORVNOTIFY_WMS_CHARSET");
    ASSERT_EQ(rc, 0) << row.fault;
    EXPECT_EQ(Arrived(), row.arrived) << row.fault;
  }
}

TEST_F(WMSSamba, FrontEnd) {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  ASSERT_NE(cli, nullptr);
  std::string name = orvtest::PeerValue("samba", "name");
  std::string out;
  // The front end runs in this test's mount namespace, so the computer name resolves.
  ASSERT_EQ(orvtest::RunCommand(std::string(cli) + " popup --to " + name + " --from cli 'from the front end'", &out),
            0)
      << out;
  EXPECT_EQ(Arrived(), "from the front end");
  orvtest::TempDir dir;
  std::string text = Text(700);
  orvtest::WriteFile(dir.File("text"), text);
  ASSERT_EQ(orvtest::RunCommand(std::string(cli) + " popup --to " + orvtest::PeerValue("samba", "address") +
                                    " - < " + dir.File("text"),
                                &out),
            0)
      << out;
  EXPECT_EQ(Arrived(), text);
  EXPECT_NE(orvtest::RunCommand(std::string(cli) + " popup --to localhost x 2>&1", &out), 0);
  EXPECT_EQ(out, "orvnotify: popup: -9000100 an argument is missing, too long or not a valid receiver\n");
}

}  // namespace
