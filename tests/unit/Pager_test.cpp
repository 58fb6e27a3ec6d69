// CPager and PagerNotify against the scripted modem: the commands of a page, arguments,
// attempts, ports, the pauses of the dialogue and one page at a time.
#include "orvnotify/CPager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "orvnotify/orvnotify.h"
#include "source/notify/pager/PagerModem.hpp"
#include "tools/peers/FakeModem.hpp"
#include "support/TestEnv.hpp"
#include "support/TraceCapture.hpp"

// labels: concurrency

namespace {

using orvtest::FakeModem;
using orvtest::ModemReply;

// What a successful set-up without an extra command writes. It opens every attempt that gets past
// set-up, so a change to the set-up commands has to be made here too.
const std::string kSetup = "+++\rATZ\rATE0V1&C1&D2S8=1\r";

// Everything one attempt writes when the telephone dial is refused.
std::string RefusedAttempt(const std::string& phone) { return kSetup + "ATH0\rATX4\rATDT" + phone + ";\rATH0\r"; }

// Pauses of zero except those a test keeps.
PagerPauses NoPauses() {
  // Starts from the defaults, so a pause not named below keeps its real length.
  PagerPauses pauses;
  pauses.beforeCommandMs = 0;
  pauses.beforeHangupMs = 0;
  pauses.betweenAttemptsMs = 0;
  // Makes the wait between the two dials take no time, which is why a test can ask for 300 seconds
  // and return at once.
  pauses.perWaitSecondMs = 0;
  return pauses;
}

// Links the modem as port 0, the index a default CPager uses. Tests that need another modem or a
// bad device link it under an index of their own.
class Pager : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPagerPauses(NoPauses());
    m_devices.Link(0, m_modem.DevicePath());
    m_modem.Start();
  }
  // Puts the real pauses back, as the setting outlives the fixture.
  void TearDown() override { SetPagerPauses(PagerPauses()); }

  orvtest::ScopedComDevices m_devices;
  FakeModem m_modem;
};

TEST_F(Pager, PageWithoutMessageDigits) {
  CPager pager;
  EXPECT_EQ(pager.DoNotify("5551234", nullptr, 0), ORV_OK);
  // The line is hung up before the dial as well as after it. A null message leaves out the wait
  // and the second dial with its ATX3.
  EXPECT_EQ(m_modem.Received(), kSetup + "ATH0\rATX4\rATDT5551234;\rATH0\r");
}

TEST_F(Pager, PageWithMessageDigits) {
  orvtest::TraceCapture trace;
  EXPECT_EQ(PagerNotify("9,5551234", "1234#", 5, 0), ORV_OK);
  // The telephone number is dialled under ATX4, the message digits under ATX3, since by then the
  // line is already open and has no dial tone to offer.
  EXPECT_EQ(m_modem.Received(), kSetup + "ATH0\rATX4\rATDT9,5551234;\rATX3\rATDT1234#;\rATH0\r");
  std::string text = trace.Text();
  for (const char* line : {"ORVNotify(OpenComPort):Open %s Successfully!\n", "ORVNotify(CPager::DoNotify()):Dialing 9,5551234 ...\n",
                           "ORVNotify(CPager::DoNotify()):Waiting for 5 seconds\n",
                           "ORVNotify(CPager::DoNotify()):Dialing 1234# ...\n", "ORVNotify(SendAtCommand):ATDT1234#;\n"}) {
    // Only the first line holds a %s, standing for a device path known at run time; the others are
    // searched for as they are.
    std::string expected = line;
    size_t at = expected.find("%s");
    if (at != std::string::npos) expected.replace(at, 2, m_devices.PathOf(0));
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
}

TEST_F(Pager, NumericAnswersAreUnderstood) {
  // A modem that keeps to numeric result codes whatever the set-up asks for.
  m_modem.On("AT", {ModemReply::Raw("0\r")});
  EXPECT_EQ(PagerNotify("5551234", "1", 0, 0), ORV_OK);
  EXPECT_EQ(m_modem.Received(), kSetup + "ATH0\rATX4\rATDT5551234;\rATX3\rATDT1;\rATH0\r");
}

TEST_F(Pager, ArgumentsAreChecked) {
  struct Case {
    const char* phone;
    // Null means a page without digits and is accepted, while an empty string is refused. A
    // carriage return inside the digits must be refused, as it would end the AT command early and
    // start another.
    const char* message;
    // 300 is the longest wait accepted; 301 is the first one refused.
    unsigned wait;
    int result;
  } cases[] = {
      {nullptr, "1", 0, ORV_PAGER_BAD_ARGUMENT},
      {"", nullptr, 0, ORV_PAGER_BAD_ARGUMENT},
      {"555-1234", nullptr, 0, ORV_PAGER_BAD_ARGUMENT},
      {"555 1234", nullptr, 0, ORV_PAGER_BAD_ARGUMENT},
      {"5551234", "", 0, ORV_PAGER_BAD_ARGUMENT},
      {"5551234", "12a", 0, ORV_PAGER_BAD_ARGUMENT},
      {"5551234", "1\r2", 0, ORV_PAGER_BAD_ARGUMENT},
      {"5551234", "1", 301, ORV_PAGER_BAD_ARGUMENT},
      {"*#,0123456789", nullptr, 0, ORV_OK},
      {"5551234", "#*,9", 300, ORV_OK},
  };
  for (const Case& c : cases) {
    // The modem's record grows over all cases, so a refused call is checked by its length staying
    // the same.
    size_t before = m_modem.Received().size();
    EXPECT_EQ(PagerNotify(c.phone, c.message, c.wait, 0), c.result) << (c.phone ? c.phone : "(null)");
    if (c.result != ORV_OK) {
      EXPECT_EQ(m_modem.Received().size(), before) << "nothing written";
    }
  }
}

TEST_F(Pager, RefusedDialsFailAfterThreeAttempts) {
  const char* words[] = {"BUSY", "NO CARRIER", "NO DIALTONE", "ERROR"};
  for (const char* word : words) {
    // A fresh modem for each word, so its record holds just the three attempts of that word.
    FakeModem modem;
    modem.On("ATDT", {ModemReply::Word(word)});
    modem.Start();
    m_devices.Link(1, modem.DevicePath());
    // The message digit is never dialled: the refused telephone dial ends the attempt, so no ATX3
    // appears in the record, only the hang-up.
    EXPECT_EQ(CPager(1).DoNotify("5551234", "1", 0), ORV_PAGER_DIAL_FAILED) << word;
    EXPECT_EQ(modem.Received(), RefusedAttempt("5551234") + RefusedAttempt("5551234") + RefusedAttempt("5551234"))
        << word;
  }
}

TEST_F(Pager, BusyRetriesAfterThePause) {
  PagerPauses pauses = NoPauses();
  // Brings back the one real pause this test measures; the others stay at zero.
  pauses.betweenAttemptsMs = PagerPauses().betweenAttemptsMs;
  SetPagerPauses(pauses);
  orvtest::TraceCapture trace;
  // The replies are used up in order, one for each dial, so the third attempt succeeds.
  m_modem.On("ATDT", {ModemReply::Word("BUSY"), ModemReply::Word("BUSY"), ModemReply::Word("OK")});
  EXPECT_EQ(CPager(0).DoNotify("5551234", nullptr, 0), ORV_OK);
  std::vector<FakeModem::Command> commands = m_modem.Commands();
  // Seven commands an attempt (+++, ATZ, ATE0..., ATH0, ATX4, ATDT, ATH0), three attempts. Index 6
  // is therefore the first attempt's closing hang-up and 7 the start of the second.
  ASSERT_EQ(commands.size(), 21u);
  EXPECT_EQ(commands[7].text, "+++");
  // 20 ms are allowed for the jitter of the modem's time stamps.
  EXPECT_GE(FakeModem::GapMs(commands[6], commands[7]), 1200 - 20);
  EXPECT_GE(FakeModem::GapMs(commands[13], commands[14]), 1200 - 20);
  EXPECT_EQ(trace.Count("ORVNotify(CPager::DoNotify()):DialupModem(phonenumber) failed\n"), 2u);
  EXPECT_EQ(trace.Count("ORVNotify(CPager::DoNotify() failed):ret=-3000028, now retry 1 ...\n"), 1u);
  EXPECT_EQ(trace.Count("ORVNotify(CPager::DoNotify() failed):ret=-3000028, now retry 2 ...\n"), 1u);
}

TEST_F(Pager, MessageDialFailureStillHangsUp) {
  // The prefix matches the message dial but not ATDT5551234, so the telephone dial still gets its
  // OK.
  m_modem.On("ATDT1234", {ModemReply::Word("NO CARRIER")});
  EXPECT_EQ(PagerNotify("5551234", "1234", 0, 0), ORV_PAGER_DIAL_FAILED);
  std::string attempt = kSetup + "ATH0\rATX4\rATDT5551234;\rATX3\rATDT1234;\rATH0\r";
  // A retry starts from the set-up and dials the telephone number again, not just the message
  // digits.
  EXPECT_EQ(m_modem.Received(), attempt + attempt + attempt);
}

TEST_F(Pager, ModemThatWillNotSetUpOrHangUp) {
  m_modem.On("ATZ", {ModemReply::Word("ERROR")});
  EXPECT_EQ(PagerNotify("5551234", nullptr, 0, 0), ORV_PAGER_MODEM_FAILED);
  // A refused ATZ ends the attempt there: neither the rest of the set-up nor a hang-up is sent.
  EXPECT_EQ(m_modem.Received(), "+++\rATZ\r+++\rATZ\r+++\rATZ\r");

  FakeModem stuck;
  // Each attempt stops at its first ATH0, so the failing page uses up three answers. The last
  // answer then goes on being given, which the later page needs, as it hangs up twice.
  stuck.On("ATH0", {ModemReply::Word("NO CARRIER"), ModemReply::Word("ERROR"), ModemReply::Word("ERROR"),
                    ModemReply::Word("OK")});
  stuck.Start();
  m_devices.Link(1, stuck.DevicePath());
  EXPECT_EQ(PagerNotify("5551234", nullptr, 0, 1), ORV_PAGER_MODEM_FAILED);
  EXPECT_EQ(stuck.Received(), kSetup + "ATH0\r" + kSetup + "ATH0\r" + kSetup + "ATH0\r");
  // The fourth answer is OK: a later page goes through.
  EXPECT_EQ(PagerNotify("5551234", nullptr, 0, 1), ORV_OK);
}

TEST_F(Pager, PortIndexes) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("plain"), "x");
  m_devices.Link(255, m_modem.DevicePath());  // COM256
  m_devices.Link(256, m_modem.DevicePath());  // COM257: exists, but the index is refused
  m_devices.Link(3, dir.File("plain"));       // not a terminal
  struct Case {
    int port;
    int result;
  } cases[] = {
      {255, ORV_OK},
      {0x10000, ORV_OK},  // low 16 bits: COM1
      {256, ORV_PAGER_PORT_FAILED},
      {-1, ORV_PAGER_PORT_FAILED},
      {3, ORV_PAGER_PORT_FAILED},
      {7, ORV_PAGER_PORT_FAILED},  // no device at all
  };
  for (const Case& c : cases) {
    // Index 256 leads to the same working modem, so bytes would show up here if it were opened
    // after all.
    size_t before = m_modem.Received().size();
    EXPECT_EQ(PagerNotify("5551234", nullptr, 0, c.port), c.result) << c.port;
    if (c.result != ORV_OK) {
      EXPECT_EQ(m_modem.Received().size(), before) << c.port;
    }
  }
  orvtest::TraceCapture trace;
  EXPECT_EQ(CPager(256).DoNotify("5551234", nullptr, 0), ORV_PAGER_PORT_FAILED);
  // A port that cannot be opened is also tried three times, like a refused dial.
  EXPECT_EQ(trace.Count("ORVNotify(OpenComPort):Failed to open " + m_devices.PathOf(256) + "!\n"), 3u);
  EXPECT_EQ(trace.Count("ORVNotify(CPager::DoNotify()):OpenComPort failed\n"), 3u);
}

TEST(PagerObject, CodesHaveTheirMeanings) {
  EXPECT_STREQ(ORVNotifyResultText(ORV_PAGER_PORT_FAILED), "the COM port could not be opened");
  EXPECT_STREQ(ORVNotifyResultText(-3000028), "the modem did not confirm the dial with OK");
  EXPECT_STREQ(ORVNotifyResultText(-3000002), "the modem could not be initialised or did not hang up");
}

TEST(PagerObject, PortIndexIsKept) {
  CPager pager;
  EXPECT_EQ(pager.SetCOMPort(4), 0);
  // The call returns the index it replaces, here the 4 set just before. No device is linked in
  // this test, so setting an index does not depend on the port being there.
  EXPECT_EQ(pager.SetCOMPort(0x10002), 4);
  EXPECT_EQ(CPager(9).SetCOMPort(1), 9);
}

// The pauses of the dialogue, checked once at their real length on the modem's clock.
TEST_F(Pager, PausesOfTheDialogue) {
  // Replaces the zero pauses from SetUp, so this page runs at its real speed.
  SetPagerPauses(PagerPauses());
  EXPECT_EQ(PagerNotify("5551234", "1234", 0, 0), ORV_OK);
  std::vector<FakeModem::Command> c = m_modem.Commands();
  // Index 5 is the telephone dial, 6 the ATX3 after the wait, 7 the message dial and 8 the
  // hang-up.
  ASSERT_EQ(c.size(), 9u);
  for (size_t i = 1; i < c.size(); ++i) EXPECT_GE(FakeModem::GapMs(c[i - 1], c[i]), 200 - 20) << c[i].text;
  EXPECT_EQ(c[6].text, "ATX3");
  // The wait of 2000 ms and the usual 200 ms before a command add up, less 20 ms for jitter.
  EXPECT_GE(FakeModem::GapMs(c[5], c[6]), 2000 + 200 - 20) << "a wait of 0 waits 2 seconds";
  EXPECT_EQ(c[8].text, "ATH0");
  EXPECT_GE(FakeModem::GapMs(c[7], c[8]), 2000 + 200 - 20) << "2 seconds before the hang-up";
}

// Two pages at once on two modems: the pager lock lets one dialogue finish before the
// other begins.
TEST_F(Pager, OnePageAtATime) {
  PagerPauses pauses = NoPauses();
  // Nine commands at 20 ms stretch each dialogue to at least 180 ms. With no pause at all, one
  // page could be over before the other thread had begun, and the test would show nothing.
  pauses.beforeCommandMs = 20;
  SetPagerPauses(pauses);
  FakeModem second;
  second.Start();
  m_devices.Link(1, second.DevicePath());
  int results[2] = {-1, -1};
  // One page goes through the function and one through the object, so both ways in must share the
  // lock.
  std::thread a([&] { results[0] = PagerNotify("5551234", "1", 0, 0); });
  std::thread b([&] { results[1] = CPager(1).DoNotify("5559876", "2", 0); });
  a.join();
  b.join();
  EXPECT_EQ(results[0], ORV_OK);
  EXPECT_EQ(results[1], ORV_OK);
  std::vector<FakeModem::Command> first = m_modem.Commands(), other = second.Commands();
  ASSERT_EQ(first.size(), 9u);
  ASSERT_EQ(other.size(), 9u);
  // Either page may get the lock first, so both orders are accepted; what counts is that the last
  // command of one comes before the first of the other.
  bool firstBefore = first.back().at < other.front().at;
  bool otherBefore = other.back().at < first.front().at;
  EXPECT_TRUE(firstBefore || otherBefore) << "the two dialogues overlapped";
}

}  // namespace
