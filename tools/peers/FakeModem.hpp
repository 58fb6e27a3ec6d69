// A scripted Hayes modem (ITU-T V.250) on a pseudo-terminal. It echoes until ATE0, answers
// with verbose words ("\r\nOK\r\n") or, after ATV0, numeric codes ("0\r"), ignores lines
// that do not begin with AT (such as "+++"), and answers OK unless a script says otherwise.
// The slave side stays open, so a client's close does not end the modem. Every wait is
// bounded. The demo's pager step runs it; the tests use it too. It needs nothing but the C library.
//
//   orvtest::FakeModem modem;
//   modem.On("ATDT", {orvtest::ModemReply::Word("BUSY")});
//   modem.Start();  ... client opens modem.DevicePath() ...
//   EXPECT_EQ(modem.CommandTexts(), (std::vector<std::string>{"+++", "ATZ", ...}));
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvtest {

struct ModemReply {
  std::string word;   // "OK", "BUSY", "NO CARRIER", ...; empty: silence
  int delayMs = 0;    // before the reply
  size_t cutAt = 0;   // when not 0, the reply goes out in two pieces split after this byte
  int cutPauseMs = 0;
  std::vector<std::string> before;  // informational lines first ("RING", "CONNECT 2400")
  std::string raw;                  // when set, sent as it is instead of the word


  static ModemReply Word(const std::string& word, int delayMs = 0);
  static ModemReply Silence();
  static ModemReply Raw(const std::string& bytes);
  static ModemReply Cut(const std::string& word, size_t cutAt, int pauseMs);
};

class FakeModem {
 public:
  struct Command {
    std::string text;  // without the CR
    std::chrono::steady_clock::time_point at;
  };

  FakeModem();
  ~FakeModem();
  FakeModem(const FakeModem&) = delete;
  FakeModem& operator=(const FakeModem&) = delete;

  const std::string& DevicePath() const { return m_slavePath; }

  // Commands beginning with prefix (ignoring case) get these replies in turn; the last one
  // repeats. A longer prefix wins over a shorter one.
  FakeModem& On(const std::string& prefix, const std::vector<ModemReply>& replies);

  void Start();
  void Stop();  // also done by the destructor

  // Bytes written to the client as they are, outside any script.
  void SendRaw(const std::string& bytes);

  std::string Received() const;  // every byte the client wrote
  std::vector<Command> Commands() const;
  std::vector<std::string> CommandTexts() const;

  // Milliseconds from the arrival of one command to the arrival of another.
  static int GapMs(const Command& earlier, const Command& later);

 private:
  void Run();
  void Execute(const std::string& line);
  void Reply(const ModemReply& reply);
  void WriteAll(const std::string& bytes);

  int m_master = -1;
  int m_slaveKeeper = -1;
  std::string m_slavePath;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  bool m_echo = true;     // modem thread only
  bool m_verbose = true;  // modem thread only
  mutable std::mutex m_mutex;
  std::map<std::string, std::vector<ModemReply>> m_script;
  std::map<std::string, size_t> m_used;
  std::string m_received;
  std::vector<Command> m_commands;
};

// COM devices for a test or the demo: ORVNOTIFY_COM_DEVICE points into a fresh directory
// where COM<n+1> links to a device of one's choice. The previous setting returns at the end.
class ScopedComDevices {
 public:
  ScopedComDevices();
  ~ScopedComDevices();
  ScopedComDevices(const ScopedComDevices&) = delete;
  ScopedComDevices& operator=(const ScopedComDevices&) = delete;

  // COM index (0 is COM1) -> target.
  void Link(int index, const std::string& target);
  std::string PathOf(int index) const;

 private:
  std::string m_dir;
  bool m_hadPrevious = false;
  std::string m_previous;
};

}  // namespace orvtest
