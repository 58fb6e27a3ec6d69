// A scripted MSN network on loopback: the dispatch server, one notification server, one
// switchboard and the Passport login server over TLS (certificate from a CA made at run
// time). Each connection is served on its own thread, answers the usual dialogue and
// records every line the client sent. A step's answer can be replaced: by other bytes
// (several lines, a segment holding two lines), by "<close>", "<silence>" or
// "<endless ILN>".
//
//   orvtest::MsnNetwork net;
//   net.answer["ns.CHG"] = "CHL 0 29409134351025259292\r\nCHG 8 NLN 0\r\n";
//   net.Start();   ... the client logs in at 127.0.0.1:net.DispatchPort() ...
//   net.Stop();    EXPECT_EQ(net.NsLines()[0], "VER 4 MSNP10 MSNP9 CVR0");
//
// Steps: dispatch.VER dispatch.CVR dispatch.USR, ns.VER ns.CVR ns.USRI ns.USRS ns.CHG
// ns.XFR, sb.USR sb.CAL sb.ACK; passport holds one HTTP answer per request, where
// "{passport}" stands for the Passport server's own host:port.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptedServer.hpp"
#include "TlsTestCA.hpp"

namespace orvtest {

class MsnNetwork {
 public:
  static constexpr const char* kAccount = "me@example.com";
  static constexpr const char* kContact = "buddy@example.com";
  static constexpr const char* kTicket = "t=TICKET123&p=P456";
  static constexpr const char* kChallenge = "lc=1033,id=507,tw=40,fs=1,ct=1062764229,kpp=1,kv=5,ver=2.1.0173.1";

  MsnNetwork();
  ~MsnNetwork();

  std::map<std::string, std::string> answer;  // step -> bytes, "<close>" or "<silence>"
  std::vector<std::string> passport;           // HTTP answers, one per request
  TlsTestCA::Kind passportCertificate = TlsTestCA::kGood;
  int silenceMs = 4000;
  // What the notification server serves after the login, in order: "XFR" (a switchboard
  // for one message) or "PNG" (a keep-alive before a message of a later call).
  std::vector<std::string> afterLogin = {"XFR"};
  bool nsClosesAfterScript = false;  // close instead of waiting for OUT
  int logins = 1;                    // connections served by the dispatch and notification servers
  std::vector<std::string> cal;      // the CAL answer of each switchboard connection in turn

  // Sets ORVNOTIFY_MSN_PASSPORT_HOST and ORVNOTIFY_CA_FILE, and starts the servers.
  void Start();
  void Stop();

  uint16_t DispatchPort() const { return m_dispatch.Port(); }
  uint16_t NsPort() const { return m_ns.Port(); }
  uint16_t SbPort() const { return m_sb.Port(); }
  uint16_t PassportPort() const { return m_passport.Port(); }
  const std::string& CaFile() const { return m_ca.CaFile(); }

  // The lines each server read, without CR LF; a challenge answer is one entry
  // "QRY <id> <client id> 32 <digest>".
  std::vector<std::string> DispatchLines() const { return Lines(0); }
  std::vector<std::string> NsLines() const { return Lines(1); }
  std::vector<std::string> SbLines() const { return Lines(2); }
  // Every byte the notification server read.
  std::string NsReceived() const;
  // The MSG command's payload as it arrived at the switchboard.
  std::string MessagePayload() const;
  std::vector<std::string> PassportRequests() const;
  // For each Passport connection: whether its TLS handshake completed at the server.
  std::vector<bool> PassportHandshakes() const;
  int PassportAccepted() const { return m_passport.Accepted(); }

  static std::string Ok200(const std::string& ticket = kTicket);

 private:
  // ExpectLine, then the step's answer; false when the script ends there.
  bool Step(int server, const std::string& step, const std::string& normal);
  void ReadClientLine(int fd, int server);
  void ReadMessage(int fd);
  std::vector<std::string> Lines(int server) const;
  ScriptedServer& Server(int server);

  TlsTestCA m_ca;
  ScriptedServer m_dispatch, m_ns, m_sb, m_passport;
  mutable std::mutex m_mutex;
  std::string m_payload;
  std::vector<std::string> m_lines[3];
  std::string m_nsBytes;
  std::vector<std::string> m_requests;
  std::vector<bool> m_handshakes;
  int m_passportIndex = 0;
  int m_sbIndex = 0;
};

}  // namespace orvtest
