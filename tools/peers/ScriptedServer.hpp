// A scripted TCP peer on loopback for faults no real server produces on demand: a reply
// cut in two, a reset, silence, garbage. The script runs on its own thread against each
// accepted connection in turn; every wait is bounded.
//
//   orvtest::ScriptedServer server;
//   server.Send("220 hi\r\n").ExpectLine().Send("250 ok\r\n").Close();
//   server.Start();  ... client talks to 127.0.0.1:server.Port() ...
//   server.Join();   EXPECT_EQ(server.Lines()[0], "EHLO x");
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvtest {

class ScriptedServer {
 public:
  // host "127.0.0.1" or "::1"; port 0 picks a free port.
  explicit ScriptedServer(const std::string& host = "127.0.0.1", uint16_t port = 0);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  uint16_t Port() const { return m_port; }

  ScriptedServer& Send(const std::string& bytes);
  ScriptedServer& SendInPieces(const std::string& bytes, size_t pieceSize, int pauseMs);
  ScriptedServer& ExpectLine();                       // reads up to and including LF
  ScriptedServer& ExpectBytes(size_t count);          // reads exactly count bytes
  ScriptedServer& ExpectUntil(const std::string& terminator);
  ScriptedServer& Pause(int ms);                      // silence while the client waits
  ScriptedServer& Close();                            // orderly close (FIN)
  ScriptedServer& Reset();                            // abortive close (RST)
  ScriptedServer& Do(std::function<void(int fd)> action);  // anything else
  // The script above serves this many connections, one after another (default 1).
  ScriptedServer& Connections(int count);

  void Start();
  void Join();  // waits (bounded) for the script to finish
  // Joins at once when no client is going to come: a waiting accept gives up.
  void StopListening();

  std::string Received() const;            // every byte the client sent
  std::vector<std::string> Lines() const;  // the lines read by ExpectLine, without CR LF
  int Accepted() const;                    // connections accepted so far
  // A connection the script has not served waits in the accept queue (after Join: the
  // client came back for more than the script's connections).
  bool ConnectionWaiting() const;
  bool Failed() const;                     // a read timed out or the client vanished early

  static constexpr int kWaitMs = 10000;  // bound on every accept and read

 private:
  struct Step {
    enum Kind { kSend, kPieces, kLine, kBytes, kUntil, kPause, kClose, kReset, kDo } kind;
    std::string bytes;
    size_t count = 0;
    int ms = 0;
    std::function<void(int)> action;
  };
  void Run();
  bool RunScript(int fd);
  bool ReadByte(int fd, char* c);

  int m_listen = -1;
  uint16_t m_port = 0;
  int m_connections = 1;
  std::vector<Step> m_steps;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::string m_received;
  std::vector<std::string> m_lines;
  int m_accepted = 0;
  bool m_failed = false;
  std::atomic<bool> m_stopped{false};
};

}  // namespace orvtest
