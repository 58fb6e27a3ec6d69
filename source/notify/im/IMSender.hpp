// CIMSender: one logged-in connection to an IM network, shared by every channel of
// that network through the sender pool. Subclasses speak the protocol (login, sendMsg,
// isAlive, logout); this base keeps the socket, the login fingerprint, the call's
// deadline and the conversation lock, and decides when a login can be reused.
//
// Ownership: the pool slot and each channel implementation hold one reference; the last
// reference to go logs out and deletes the sender. Thread safety: accquire/release (a
// re-entrant lock) bracket one whole conversation; everything else runs inside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "frame/BaseSender.hpp"
#include "frame/Locks.hpp"
#include "source/notify/im/IMAccount.hpp"
#include "source/notify/im/LoginFingerprint.hpp"
#include "source/util/net/Deadline.hpp"
#include "source/util/net/Endpoint.hpp"
#include "source/util/net/ProxySettings.hpp"
#include "source/util/net/SocketRef.hpp"

// A new connection on socket (made for proxy) to host:port, through the proxy when it is
// a SOCKS one (an HTTP proxy serves the Passport login only): net::ConnectOn. 0, or the
// family base plus the socket's public code (-7000007 when no socket can be made).
int ConnectIMSocket(OrvSocket* socket, const net::Endpoint& server, const net::ProxySettings& proxy, int timeoutMs);

class CIMSender : public CBaseSender {
 public:
  // kind: IM_MSN, IM_ICQ or IM_AIM. The new sender has one reference (the pool's).
  explicit CIMSender(int kind);
  // Subclasses call their own logout in their destructors (the network's good-bye).
  ~CIMSender() override;

  bool accquire() override;
  bool release() override;
  void releaseFromPool() override { dropRef(); }

  // Logs in with the channel's account on the socket prepared by _initSocket.
  virtual bool login(const im::IMAccount& account) = 0;
  // One message to one destination; reply is for the protocol's answer text.
  virtual bool sendMsg(const std::string& destination, const char* text, unsigned int length, int mulType,
                       std::string* reply) = 0;
  // Releases the socket and forgets the login; subclasses say good-bye first.
  virtual bool logout();
  // Whether the logged-in connection can carry another message.
  virtual bool isAlive() = 0;

  CIMSender* addRef();
  // Drops one reference; the last one deletes the sender (which logs out).
  void dropRef();

  // Stores code; true when it is 0 or positive.
  bool setResult(int code);
  int getResult() const { return m_result; }

  // Reuses the login when the account and password are those logged in and the
  // connection is alive; otherwise logs out, makes a new socket (with timeoutMs) and
  // logs in.
  bool invokeSender(const im::IMAccount& account, int timeoutMs);
  // With ms != 0 starts the call's deadline ms from now and returns ms; with 0 returns
  // the milliseconds left before it (0 once spent).
  int countDown(int ms);
  // The deadline countDown started: every wait of the call ends by it.
  const Deadline& callDeadline() const { return m_call; }
  // Makes the socket for the channel's proxy kind and sets its time-out. False (and
  // -7000007) when no socket can be made.
  bool _initSocket(const net::ProxySettings& proxy, int timeoutMs);
  // Opens a TCP connection to host:port on the sender's socket, directly or through its
  // proxy. The endpoint (the proxy, else the server) is resolved before the socket is
  // created so that the socket gets its address family (a name may resolve to IPv6
  // first). On failure the result is the family base plus the socket's code.
  bool connectTo(const std::string& host, unsigned short port, int timeoutMs);

  int kind() const { return m_kind; }
  OrvSocket* socket() const { return m_socket.get(); }
  bool loggedIn() const { return !m_fingerprint.IsEmpty(); }

 protected:
  SocketRef m_socket;
  int m_kind;

 private:
  std::atomic<int> m_refs{1};
  im::LoginFingerprint m_fingerprint;
  CCriticalSection m_lock;
  net::ProxySettings m_proxy;  // SOCKS only: the IM networks are reached directly otherwise
  Deadline m_call;
};
