// The serial port: device names, what may be opened, time-outs and modem lines on a
// pseudo-terminal.
#include "source/platform/SerialPort.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "tools/peers/FakeModem.hpp"
#include "support/TestEnv.hpp"

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Sets or removes the variable for one scope and puts the earlier state back on destruction. A
// null value removes it, while "" sets it to an empty string, so the table below can test the two
// cases apart.
class ComDeviceEnv {
 public:
  explicit ComDeviceEnv(const char* value) {
    // The old value is copied into a string because the pointer from getenv may not survive the
    // setenv or unsetenv that follows. m_had tells "was unset" from "was set to an empty string".
    if (const char* old = std::getenv("ORVNOTIFY_COM_DEVICE")) m_old = old, m_had = true;
    if (value != nullptr)
      ::setenv("ORVNOTIFY_COM_DEVICE", value, 1);
    else
      ::unsetenv("ORVNOTIFY_COM_DEVICE");
  }
  ~ComDeviceEnv() {
    if (m_had)
      ::setenv("ORVNOTIFY_COM_DEVICE", m_old.c_str(), 1);
    else
      ::unsetenv("ORVNOTIFY_COM_DEVICE");
  }

 private:
  std::string m_old;
  bool m_had = false;
};

TEST(SerialPort, DevicePathFollowsThePattern) {
  // The index counts from zero. The default name uses it as it stands (255 gives ttyS255), but %d
  // in a pattern prints index + 1, so 0 gives COM1 and 255 gives COM256.
  struct Case {
    const char* pattern;
    int index;
    const char* path;
  } cases[] = {
      {nullptr, 0, "/dev/ttyS0"},
      {nullptr, 255, "/dev/ttyS255"},
      {"", 3, "/dev/ttyS3"},
      {"/run/modems/COM%d", 0, "/run/modems/COM1"},
      {"/run/modems/COM%d", 255, "/run/modems/COM256"},
      // Only %d and %% are expanded: the setting is never used as a printf format.
      {"/x/%s%n%d%%", 2, "/x/%s%n3%"},
      {"/x/%", 1, "/x/%"},
  };
  for (const Case& c : cases) {
    // Lives for one row only, so each pattern is undone before the next row sets its own.
    ComDeviceEnv env(c.pattern);
    EXPECT_EQ(CSerialPort::DevicePath(c.index), c.path) << (c.pattern ? c.pattern : "(unset)");
  }
}

TEST(SerialPort, OpensTerminalsOnlyAndExclusively) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("plain"), "not a terminal");
  struct Case {
    std::string path;
    int error;
  } refused[] = {
      {dir.File("plain"), ENOTTY}, {"/dev/null", ENOTTY}, {dir.File("missing"), ENOENT}, {"", ENAMETOOLONG}};
  for (const Case& c : refused) {
    // Reset for each row, so an error left by the row before cannot satisfy the check.
    int error = 0;
    EXPECT_EQ(CSerialPort::Open(c.path, &error), nullptr) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }

  orvtest::FakeModem modem;
  int error = 0;
  std::unique_ptr<CSerialPort> port = CSerialPort::Open(modem.DevicePath(), &error);
  ASSERT_NE(port, nullptr) << error;
  // The first port is still open here, so a second open of the same device must fail at once with
  // EWOULDBLOCK.
  EXPECT_EQ(CSerialPort::Open(modem.DevicePath(), &error), nullptr);
  EXPECT_EQ(error, EWOULDBLOCK);
  // Closing has to come before the last open, which succeeds only once the exclusive hold is gone.
  port.reset();
  EXPECT_NE(CSerialPort::Open(modem.DevicePath(), &error), nullptr) << "released at close";
}

TEST(SerialPort, LineSettingsAndModemLinesOnAPseudoTerminal) {
  orvtest::FakeModem modem;
  int error = 0;
  std::unique_ptr<CSerialPort> port = CSerialPort::Open(modem.DevicePath(), &error);
  ASSERT_NE(port, nullptr);
  SerialLineSettings settings;
  settings.baudRate = 19200;  // a pseudo-terminal keeps the speed but forces 8N1
  ASSERT_TRUE(port->SetLineSettings(settings));
  SerialLineSettings read;
  // Filled with values unlike 8N1, so the checks below pass only if GetLineSettings really writes
  // these fields.
  read.dataBits = 5;
  read.parity = SerialParity::kOdd;
  read.stopBits = SerialStopBits::kTwo;
  ASSERT_TRUE(port->GetLineSettings(&read));
  EXPECT_EQ(read.baudRate, 19200u);
  EXPECT_EQ(read.dataBits, 8u);
  EXPECT_EQ(read.parity, SerialParity::kNone);
  EXPECT_EQ(read.stopBits, SerialStopBits::kOne);
  // Not one of the standard terminal speeds: the call must refuse it with EINVAL.
  settings.baudRate = 12345;
  EXPECT_FALSE(port->SetLineSettings(settings));
  EXPECT_EQ(port->LastError(), EINVAL);

  unsigned status = 0;
  EXPECT_FALSE(port->GetModemStatus(&status));  // a pseudo-terminal has no modem lines
  EXPECT_EQ(port->LastError(), ENOTTY);
}

TEST(SerialPort, ReadEndsAtTheTotalOrTheIntervalTimeout) {
  orvtest::FakeModem modem;
  int error = 0;
  std::unique_ptr<CSerialPort> port = CSerialPort::Open(modem.DevicePath(), &error);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->SetLineSettings(SerialLineSettings()));

  SerialTimeouts timeouts;
  // The interval is longer than the total here, and no byte arrives, so the read has to end at the
  // 300 ms total. The lower bound of 280 leaves 20 ms for timer rounding.
  timeouts.readIntervalMs = 2000;
  timeouts.readTotalConstantMs = 300;
  port->SetTimeouts(timeouts);
  char buffer[8];
  // A non-zero start value shows that Read itself reports 0 on a time-out.
  size_t got = 99;
  Clock::time_point start = Clock::now();
  EXPECT_TRUE(port->Read(buffer, 1, &got));  // silence: a time-out, not a failure
  EXPECT_EQ(got, 0u);
  EXPECT_GE(MsSince(start), 280);
  EXPECT_LT(MsSince(start), 5000);

  // Two bytes, then silence: the interval ends the read long before the total.
  timeouts.readIntervalMs = 100;
  // With the total at 8000 ms, finishing in under 4000 proves that the 100 ms interval ended the
  // read, although the buffer had room for six more bytes.
  timeouts.readTotalConstantMs = 8000;
  port->SetTimeouts(timeouts);
  modem.SendRaw("ab");
  start = Clock::now();
  EXPECT_TRUE(port->Read(buffer, sizeof buffer, &got));
  EXPECT_EQ(std::string(buffer, got), "ab");
  EXPECT_LT(MsSince(start), 4000);
}

TEST(SerialPort, WritesAndFlushesToTheOtherSide) {
  orvtest::FakeModem modem;
  modem.Start();
  int error = 0;
  std::unique_ptr<CSerialPort> port = CSerialPort::Open(modem.DevicePath(), &error);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->SetLineSettings(SerialLineSettings()));
  size_t written = 0;
  ASSERT_TRUE(port->Write("hello\r", 6, &written));
  EXPECT_EQ(written, 6u);
  EXPECT_TRUE(port->Flush());
  // Polled rather than compared once, as the modem may record the bytes a little after Flush has
  // returned.
  EXPECT_TRUE(orvtest::WaitUntil([&] { return modem.Received() == "hello\r"; }));
}

}  // namespace
