// A scripted OSCAR network on loopback: a login server and a BOS server, each serving
// every connection on a thread of its own, one FLAP frame at a time. Each server answers
// the frames a client sends in a normal login and messaging with the frames a real
// server would send, and records every frame it received. A test may replace the answer
// to the n-th frame of a connection (step 0 is the greeting, before any frame) with raw
// bytes, a close, or silence. Every wait is bounded. The demo's ICQ step runs it; the
// tests use it too. It needs nothing but the C library.
//
//   orvtest::OscarNetwork net;               // ICQ and AIM alike
//   net.SetBuddies({"bob"});
//   net.Override(OscarNetwork::kBos, 9, OscarNetwork::Close());
//   ... client logs in at 127.0.0.1:net.LoginPort() ...
//   net.Received(OscarNetwork::kBos)        // the frames, as bytes
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvtest {

class OscarNetwork {
 public:
  enum Server { kLogin = 0, kBos = 1 };
  struct Action {
    enum Kind { kRaw, kClose, kSilence } kind;
    std::string bytes;
  };
  static Action Raw(std::string bytes) { return {Action::kRaw, std::move(bytes)}; }
  static Action Close() { return {Action::kClose, {}}; }
  static Action Silence() { return {Action::kSilence, {}}; }

  // host "127.0.0.1" or "::1"; bosName is the host written into the BOS address (the
  // listening address when empty).
  explicit OscarNetwork(const std::string& host = "127.0.0.1", const std::string& bosName = "");
  ~OscarNetwork();
  OscarNetwork(const OscarNetwork&) = delete;
  OscarNetwork& operator=(const OscarNetwork&) = delete;

  uint16_t LoginPort() const { return m_port[kLogin]; }
  uint16_t BosPort() const { return m_port[kBos]; }

  // The answer to step of the connection-th connection (0 first) of server.
  void Override(Server server, int step, Action action, int connection = 0);
  // Buddies of the contact list (type-0 items); groups are added around them.
  void SetBuddies(const std::vector<std::string>& names);
  // The login answer carries this error code instead of the BOS address.
  void SetLoginError(uint16_t code);
  // The BOS address text written into the login answer (default "HOST:PORT").
  void SetBosAddress(const std::string& address);

  // Frames received, in order, over every connection of server.
  std::vector<std::string> Received(Server server) const;
  int Connections(Server server) const;
  // The ICBMs the BOS server received, read from their frames.
  struct Message {
    std::string to;
    int charset;
    std::string text;
  };
  std::vector<Message> Messages() const;
  // Closes every open connection of server (a server that drops its clients).
  void DropConnections(Server server);
  // Waits (bounded) until server has received count frames.
  bool WaitReceived(Server server, size_t count) const;

  static std::string Frame(uint8_t channel, uint16_t sequence, const std::string& data);
  static std::string Snac(uint16_t family, uint16_t subtype, const std::string& body = "");
  static std::string Tlv(uint16_t type, const std::string& value);
  static std::string Hex(const std::string& hex);
  static std::string ToHex(const std::string& bytes);
  static const char kKey[];
  static const char kCookie[];

  static constexpr int kWaitMs = 10000;

 private:
  void Accept(Server server);
  void Serve(Server server, int fd, int connection);
  // The frames the server sends for a received one (empty: none).
  std::vector<std::string> Answer(Server server, const std::string& frame);
  bool ReadFrame(int fd, std::string* frame);
  bool Act(int fd, Server server, int connection, int step, const std::vector<std::string>& normal);

  int m_listen[2] = {-1, -1};
  uint16_t m_port[2] = {0, 0};
  std::string m_bosName;
  std::atomic<bool> m_stop{false};
  std::thread m_acceptors[2];
  mutable std::mutex m_mutex;
  std::vector<std::thread> m_workers;                            // guarded by m_mutex
  std::vector<int> m_open[2];                                    // guarded by m_mutex
  std::map<std::tuple<int, int, int>, Action> m_overrides;       // (server, connection, step)
  std::vector<std::string> m_received[2];                        // guarded by m_mutex
  int m_connections[2] = {0, 0};                                 // guarded by m_mutex
  std::vector<std::string> m_buddies;  // guarded by m_mutex, as the two below
  uint16_t m_loginError = 0;
  std::string m_bosAddress;
  uint16_t m_sequence[2] = {0x1000, 0x2000};  // guarded by m_mutex
};

}  // namespace orvtest
