// One MSN login and its messages: the dispatch server (VER, CVR, USR I answered by XFR
// NS), a notification server (VER, CVR, USR I answered by the Passport challenge, USR S
// with the ticket, CHG NLN), and a switchboard per message (XFR SB, USR, CAL, JOI, MSG,
// ACK). Transaction ids restart at 1 with each login and count the numbered commands to
// the notification servers; the switchboard always uses 1, 2, 3.
//
// Every wait (connect, each line, a payload, the Passport exchange) ends by the call's
// deadline, which the owner moves on with each call. Passwords, the Authorization value,
// the ticket and the challenge digest are never traced and are wiped after use.
#pragma once

#include <string>
#include <vector>

#include "source/notify/im/msn/MsnLineReader.hpp"
#include "source/notify/im/msn/MsnPassportLogin.hpp"
#include "source/notify/im/msn/MsnRedirect.hpp"
#include "source/notify/im/msn/MsnSettings.hpp"
#include "source/util/net/Deadline.hpp"

class OrvSocket;

namespace msn {

struct LoginParameters {
  std::string account;  // lower-cased
  std::string password;
  Endpoint dispatch;
  net::ProxySettings proxy;  // SOCKS for the IM connections too; an HTTP proxy only for Passport
};

class Session {
 public:
  // call: the deadline of the running call (not owned; it outlives the session).
  explicit Session(const Deadline& call) : m_call(call) {}
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // socket: the sender's socket (not owned), created for the dispatch connection (or its
  // SOCKS proxy). 0 or an instant-message code.
  int login(OrvSocket* socket, const LoginParameters& parameters);
  // 0 or an instant-message code; the text is UTF-8, cut to 400 characters.
  int sendMessage(const std::string& destination, const char* text, size_t length);
  // PNG answered (by the deadline): the login can be reused.
  bool isAlive();
  // "OUT" on the notification server, if connected.
  void logout();

  static size_t CutUTF8(const char* text, size_t length, size_t limit);

 private:
  int checkVersion();
  int checkNSInfo();
  int connectNS();
  int auth();
  int noteStatus();
  int processSrvMsg(const std::string& line, OrvSocket* socket, LineReader& reader);
  int checkSBInfo(Endpoint& switchboard, std::string& cookie);
  int sendToSwitchboard(OrvSocket* sb, const std::string& destination, const char* text, size_t length);

  // 0 when every byte went, else -7000028.
  int sendAll(OrvSocket* socket, const std::string& bytes, bool secret = false);
  // 0 with the line, -7000028 closed, failed or overlong, -7000031 out of time.
  int readLine(LineReader& reader, std::string& line);
  // Connects socket to server (through its SOCKS proxy, if any) by the deadline: 0,
  // -7000031, or ConnectIMSocket's code.
  int open(OrvSocket* socket, const Endpoint& server);

  const Deadline& m_call;
  OrvSocket* m_ns = nullptr;
  LineReader m_nsReader;
  LoginParameters m_login;
  Settings m_settings;
  std::vector<Endpoint> m_servers;
  std::string m_challenge;
  int m_trid = 1;
};

}  // namespace msn
