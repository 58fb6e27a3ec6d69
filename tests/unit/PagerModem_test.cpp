// The modem dialogue: result lines, commands on the wire, set-up, dial times, hang-up,
// against the scripted modem on a pseudo-terminal.
#include "source/notify/pager/PagerModem.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "orvnotify/orvnotify.h"
#include "tools/peers/FakeModem.hpp"
#include "support/TestEnv.hpp"
#include "support/TraceCapture.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using orvtest::FakeModem;
using orvtest::ModemReply;

// Uses the steady clock, so an adjustment of the system time during a test cannot stretch or
// shrink the result. Fractions of a millisecond are cut off.
long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Gives each test an open port on its own scripted modem. The fatal checks in SetUp keep a test
// body from running when the port is missing, so the tests dereference m_port without looking.
class PagerModem : public ::testing::Test {
 protected:
  void SetUp() override {
    PagerPauses fast;
    // Only the pause before a command is dropped; the other pauses keep their defaults.
    fast.beforeCommandMs = 0;
    SetPagerPauses(fast);
    m_modem.Start();
    int error = 0;
    m_port = CSerialPort::Open(m_modem.DevicePath(), &error);
    ASSERT_NE(m_port, nullptr) << error;
    ASSERT_TRUE(m_port->SetLineSettings(SerialLineSettings()));
  }
  // The pauses are not held by the fixture, so without this the zero would carry over into later
  // tests.
  void TearDown() override { SetPagerPauses(PagerPauses()); }

  FakeModem m_modem;
  // Declared after the modem and so destroyed before it: the port closes while its other end still
  // exists.
  std::unique_ptr<CSerialPort> m_port;
};

TEST(PagerModemWords, ResultTable) {
  // The position of a word is its result code, so the order matters: BUSY is 7 both here and on
  // the wire in numeric mode.
  const char* words[] = {"OK",          "CONNECT", "RING",      "NO CARRIER", "ERROR",
                         "CONNECT 1200", "NO DIALTONE", "BUSY", "NO ANSWER",  "UNEXPECT"};
  for (int i = 0; i <= 9; ++i) EXPECT_STREQ(ModemResultWord(i), words[i]);
  // Codes outside 0 to 9, negative ones included, get the same word as 9 instead of indexing past
  // the table.
  EXPECT_STREQ(ModemResultWord(10), "UNEXPECT");
  EXPECT_STREQ(ModemResultWord(-1), "UNEXPECT");
}

TEST(PagerModemWords, DialTime) {
  EXPECT_EQ(DialTimeMs("9,5551234"), 13000u);  // 8000 + 1000 + 8 * 500
  // An empty number still costs the fixed 8000 ms.
  EXPECT_EQ(DialTimeMs(""), 8000u);
  // Five characters at 500 each: 8000 + 2500. The # counts like a digit.
  EXPECT_EQ(DialTimeMs("1234#"), 10500u);
  // A comma counts 1000 and a star 500: 8000 + 2 * 1000 + 500.
  EXPECT_EQ(DialTimeMs(",,*"), 10500u);
}

TEST_F(PagerModem, ResultLines) {
  struct Case {
    // A std::string, so that a case can hold NUL bytes. The NUL case passes its length of 5, since
    // a conversion from the bare literal would stop at the first NUL and leave an empty string.
    std::string bytes;
    int result;
  } cases[] = {
      {"\r\nOK\r\n", kModemOk},
      {"\r\nok\r\n", kModemOk},
      {std::string("\0\0OK\0", 5), kModemOk},
      {"0\r", kModemOk},
      {"7\r", kModemBusy},
      {"8\r", kModemNoAnswer},
      {"9\r", kModemUnexpected},
      {"12\r", kModemUnexpected},
      {"ATZ\r\r\nOK\r\n", kModemOk},  // the echo is skipped
      {"\r\nCONNECT\r\n", kModemConnect},
      {"\r\nRING\r\n", kModemRing},
      {"\r\nCONNECT 2400\r\nNO CARRIER\r\n", kModemNoCarrier},  // not in the table: skipped
      {"\r\nERROR\r\n", kModemError},
      {"\r\nCONNECT 1200\r\n", kModemConnect1200},
      {"\r\nNO DIALTONE\r\n", kModemNoDialtone},
      {"\r\nBUSY\r\n", kModemBusy},
      {"\r\nNO ANSWER\r\n", kModemNoAnswer},
      {"\r\nOK", kModemUnexpected},  // a line never ended: the wait runs out
      {"", kModemUnexpected},        // silence
  };
  for (const Case& c : cases) {
    m_modem.SendRaw(c.bytes);
    EXPECT_EQ(GetModemReturnCode(*m_port, 300), c.result) << c.bytes;
    // Whatever is left over belongs to no case.
    char rest[256];
    size_t got = 0;
    // Reads until nothing comes for 50 ms or the read fails. Otherwise the tail of one case, such
    // as the CONNECT line behind a result, would be read ahead of the next case's bytes.
    SerialTimeouts drain;
    drain.readTotalConstantMs = 50;
    m_port->SetTimeouts(drain);
    while (m_port->Read(rest, sizeof rest, &got) && got > 0) {
    }
  }
}

TEST_F(PagerModem, ReceiveLineStopsAtItsLengthAndTraces) {
  orvtest::TraceCapture trace;
  // Three more than fit in one read of 127: the first call takes 127 characters and the second the
  // remaining 3.
  m_modem.SendRaw("\r\n" + std::string(130, 'A') + "\r\n");
  char line[pager_limits::kLineBuffer];
  size_t count = 0;
  ASSERT_TRUE(ReceiveLine(*m_port, line, sizeof line - 1, &count, 1000));
  EXPECT_EQ(count, 127u);
  EXPECT_EQ(std::string(line), std::string(127, 'A'));
  ASSERT_TRUE(ReceiveLine(*m_port, line, sizeof line - 1, &count, 1000));
  EXPECT_EQ(std::string(line), "AAA");
  // What is left behind AAA makes no empty line of its own: the call waits its 200 ms, fails and
  // sets the count to 0.
  EXPECT_FALSE(ReceiveLine(*m_port, line, sizeof line - 1, &count, 200));
  EXPECT_EQ(count, 0u);
  std::string text = trace.Text();
  EXPECT_NE(text.find("ORVNotify(ReceiveLine):127 Bytes Received(" + std::string(127, 'A') + ")\n"),
            std::string::npos);
  EXPECT_NE(text.find("ORVNotify(ReceiveLine):3 Bytes Received(AAA)\n"), std::string::npos);
  EXPECT_NE(text.find("ORVNotify(ReceiveLine):ReadFile(Read COM) Error!\n"), std::string::npos);
}

TEST_F(PagerModem, ALineCutInTwoIsOneLine) {
  // HangupModem succeeds only if the O is held over the 300 ms pause and joined with the K; taken
  // as a line by itself, it would not be OK.
  m_modem.On("ATH0", {ModemReply::Cut("OK", 3, 300)});  // "\r\nO", a pause, "K\r\n"
  EXPECT_TRUE(HangupModem(*m_port));
}

TEST_F(PagerModem, ChatterWithoutAResultEndsWithTheWait) {
  std::atomic<bool> stop{false};
  std::thread chatter([&] {
    // 60 lines at 50 ms make about 3 seconds of chatter, longer than the 2500 ms allowed below. A
    // wait begun anew at each skipped line would therefore be caught.
    for (int i = 0; i < 60 && !stop; ++i) {
      m_modem.SendRaw("\r\nCONNECT 9600\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  Clock::time_point start = Clock::now();
  EXPECT_EQ(GetModemReturnCode(*m_port, 500), kModemUnexpected);
  EXPECT_LT(MsSince(start), 2500);
  // Set before the join, so that the thread leaves its loop early. The checks above do not return
  // on failure, because leaving with the thread unjoined would end the whole program.
  stop = true;
  chatter.join();
}

// A modem that drips one long line a byte at a time: each byte comes within the wait,
// but the whole answer must too.
TEST_F(PagerModem, DrippingAnswerEndsWithTheWait) {
  std::atomic<bool> stop{false};
  std::thread drip([&] {
    // 62 bytes at 50 ms take about 3.1 seconds and never end the line. No gap comes near 500 ms,
    // so a limit on the silence between bytes alone would not stop the read.
    const std::string line = "\r\n" + std::string(60, 'R');
    for (size_t i = 0; i < line.size() && !stop; ++i) {
      m_modem.SendRaw(line.substr(i, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  Clock::time_point start = Clock::now();
  EXPECT_NE(GetModemReturnCode(*m_port, 500), kModemOk);
  EXPECT_LT(MsSince(start), 2500);
  stop = true;
  drip.join();
}

TEST_F(PagerModem, CommandLengthIsChecked) {
  // 2 + 998 = 1000 characters, the longest command accepted.
  std::string longest = "AT" + std::string(998, 'S');
  EXPECT_FALSE(SendAtCommand(*m_port, (longest + "S").c_str()));  // 1001 characters
  EXPECT_TRUE(SendAtCommand(*m_port, longest.c_str()));
  // The modem takes in bytes on its own side, so the test waits for the whole command before
  // comparing what arrived.
  ASSERT_TRUE(orvtest::WaitUntil([&] { return m_modem.Commands().size() == 1; }));
  EXPECT_EQ(m_modem.Received(), longest + "\r");  // nothing of the refused one
}

TEST_F(PagerModem, InitializeWritesTheSetUpAndCopesWithEcho) {
  orvtest::TraceCapture trace;
  // With a null second argument nothing follows the two set-up commands; a string given there is
  // sent after them as one more command.
  ASSERT_TRUE(InitializeModem(*m_port, nullptr));
  EXPECT_EQ(m_modem.Received(), "+++\rATZ\rATE0V1&C1&D2S8=1\r");
  std::string text = trace.Text();
  // A pseudo-terminal has no modem lines; that is only traced.
  EXPECT_NE(text.find("ORVNotify(InitializeModem):GetCommModemStatus failed,LastError=25\n"), std::string::npos);
  // The failed status query does not fail the set-up: CTS is still traced as on and the call
  // returns true.
  EXPECT_NE(text.find("ORVNotify(InitializeModem):MS_CTS_ON is on\n"), std::string::npos);
  EXPECT_NE(text.find("ORVNotify(SendAtCommand):ATZ\n"), std::string::npos);
  EXPECT_NE(text.find("ORVNotify(GetModemReturnCode):Return code=0(OK)\n"), std::string::npos);
}

TEST_F(PagerModem, InitializeFailsWithoutOk) {
  // Replies are chosen by the start of a command, so ATE0 also catches the longer
  // ATE0V1&C1&D2S8=1.
  m_modem.On("ATE0", {ModemReply::Word("ERROR")});
  EXPECT_FALSE(InitializeModem(*m_port, nullptr));
  m_modem.On("ATZ", {ModemReply::Word("ERROR")});
  EXPECT_FALSE(InitializeModem(*m_port, nullptr));
}

TEST_F(PagerModem, NumericResultsAfterV0) {
  orvtest::TraceCapture trace;
  // ATV0 goes out last and undoes the V1 of the set-up, so the dial and hang-up results that
  // follow come as digits.
  ASSERT_TRUE(InitializeModem(*m_port, "ATV0"));
  ASSERT_TRUE(DialupModem(*m_port, "5551234", true));
  // The modem puts a Word into the form currently set, so BUSY arrives as the single character 7,
  // as the trace shows.
  m_modem.On("ATDT", {ModemReply::Word("BUSY")});
  EXPECT_FALSE(DialupModem(*m_port, "5551234", true));
  EXPECT_TRUE(HangupModem(*m_port));
  EXPECT_EQ(m_modem.Received(),
            "+++\rATZ\rATE0V1&C1&D2S8=1\rATV0\rATX4\rATDT5551234;\rATX4\rATDT5551234;\rATH0\r");
  std::string text = trace.Text();
  EXPECT_NE(text.find("ORVNotify(ReceiveLine):1 Bytes Received(7)\n"), std::string::npos);
  EXPECT_NE(text.find("ORVNotify(GetModemReturnCode):Return code=7(BUSY)\n"), std::string::npos);
}

TEST_F(PagerModem, DialModesAndDigitLimit) {
  // Echo off first: the echo of a long dial, wrapped at 127 characters, would go on with
  // a digit and read as a numeric result.
  ASSERT_TRUE(SendAtCommand(*m_port, "ATE0"));
  ASSERT_EQ(GetModemReturnCode(*m_port, 1000), kModemOk);
  // False selects ATX3 in place of ATX4, which in the usual Hayes meaning dials without waiting
  // for a dial tone.
  ASSERT_TRUE(DialupModem(*m_port, "1234#", false));
  // One digit over the limit of 250. The refusal comes before ATX4 is sent, so the expected bytes
  // below hold no trace of this call.
  EXPECT_FALSE(DialupModem(*m_port, std::string(251, '1').c_str(), true));
  EXPECT_TRUE(DialupModem(*m_port, std::string(250, '1').c_str(), true));
  EXPECT_EQ(m_modem.Received(), "ATE0\rATX3\rATDT1234#;\rATX4\rATDT" + std::string(250, '1') + ";\r");
}

TEST_F(PagerModem, DialResultsOtherThanOkFail) {
  // The result table tells these five apart, but the dial reports them all alike as false.
  const char* words[] = {"BUSY", "NO CARRIER", "NO DIALTONE", "NO ANSWER", "ERROR"};
  for (const char* word : words) {
    m_modem.On("ATDT", {ModemReply::Word(word)});
    EXPECT_FALSE(DialupModem(*m_port, "5551234", true)) << word;
  }
}

// The one slow case: a modem silent after the dial is given the whole dial time.
TEST_F(PagerModem, SilentDialWaitsTheDialTime) {
  m_modem.On("ATDT", {ModemReply::Silence()});
  EXPECT_FALSE(DialupModem(*m_port, "9,5551234", true));
  std::vector<FakeModem::Command> commands = m_modem.Commands();
  // ATX4 and then the dial, so index 1 is the dial command.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[1].text, "ATDT9,5551234;");
  // Counted from the dial's arrival at the modem, so that the ATX4 exchange before it does not
  // lengthen the measured wait.
  long waited = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - commands[1].at).count());
  // The dial time of this number is 8000 + 1000 + 8 * 500 = 13000 ms. 50 ms are allowed below it,
  // and 2 seconds above for a busy machine.
  EXPECT_GE(waited, 12950);
  EXPECT_LT(waited, 15000);
}

}  // namespace
