#include "MsnNetwork.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>

namespace orvtest {
namespace {

bool ReadByte(int fd, char* c) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ScriptedServer::kWaitMs) == 1 && ::recv(fd, c, 1, 0) == 1;
}

}  // namespace

MsnNetwork::MsnNetwork() = default;

MsnNetwork::~MsnNetwork() { Stop(); }

std::string MsnNetwork::Ok200(const std::string& ticket) {
  return "HTTP/1.1 200 OK\r\nAuthentication-Info: Passport1.4 da-status=success,tname=MSPAuth,"
         "tname=MSPProf,tname=MSPSec,from-PP='" +
         ticket + "',ru=http://messenger.msn.com\r\nContent-Length: 0\r\n\r\n";
}

ScriptedServer& MsnNetwork::Server(int server) {
  ScriptedServer* servers[] = {&m_dispatch, &m_ns, &m_sb};
  return *servers[server];
}

std::vector<std::string> MsnNetwork::Lines(int server) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines[server];
}

std::string MsnNetwork::NsReceived() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nsBytes;
}

void MsnNetwork::ReadClientLine(int fd, int server) {
  // Challenge answers (a line and 32 digits without line end) may come before the line
  // the step waits for; they are recorded and skipped.
  for (;;) {
    std::string line;
    char c;
    bool ok = true;
    while ((ok = ReadByte(fd, &c)) && c != '\n') line.push_back(c);
    std::string raw = line + (ok ? "\n" : "");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool challenge = line.compare(0, 4, "QRY ") == 0;
    if (challenge) {
      std::string digest;
      while (digest.size() < 32 && ReadByte(fd, &c)) digest.push_back(c);
      line += " " + digest;
      raw += digest;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (server == 1) m_nsBytes += raw;
    if (ok || !line.empty()) m_lines[server].push_back(line);
    if (!challenge || !ok) return;
  }
}

bool MsnNetwork::Step(int index, const std::string& step, const std::string& normal) {
  ScriptedServer& server = Server(index);
  server.Do([this, index](int fd) { ReadClientLine(fd, index); });
  auto it = answer.find(step);
  const std::string& reply = it != answer.end() ? it->second : normal;
  if (reply == "<close>") {
    server.Close();
    return false;
  }
  if (reply == "<silence>") {
    server.Pause(silenceMs).Close();
    return false;
  }
  if (reply == "<endless ILN>") {
    // Presence lines, one every 20 ms, for as long as silence would last.
    for (int sent = 0; sent < silenceMs; sent += 20) server.Send("ILN 8 NLN buddy@example.com Buddy\r\n").Pause(20);
    server.Close();
    return false;
  }
  server.Send(reply);
  return true;
}

void MsnNetwork::ReadMessage(int fd) {
  // "MSG 3 A <length>\r\n" and exactly that many bytes.
  std::string line;
  char c;
  while (ReadByte(fd, &c) && c != '\n') line.push_back(c);
  size_t length = std::strtoul(line.substr(line.rfind(' ') + 1).c_str(), nullptr, 10);
  std::string payload;
  while (payload.size() < length && ReadByte(fd, &c)) payload.push_back(c);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_payload = line + "\n" + payload;
}

std::string MsnNetwork::MessagePayload() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_payload;
}

std::vector<bool> MsnNetwork::PassportHandshakes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_handshakes;
}

std::vector<std::string> MsnNetwork::PassportRequests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void MsnNetwork::Start() {
  const std::string ns = "127.0.0.1:" + std::to_string(NsPort());
  const std::string sb = "127.0.0.1:" + std::to_string(SbPort());
  if (Step(0, "dispatch.VER", "VER 1 MSNP10 MSNP9 CVR0\r\n") &&
      Step(0, "dispatch.CVR", "CVR 2 6.2.0208 6.2.0208 6.2.0208 http://x http://y\r\n")) {
    Step(0, "dispatch.USR", "XFR 3 NS " + ns + " 0 " + ns + "\r\n");
  }
  if (Step(1, "ns.VER", "VER 4 MSNP10 MSNP9 CVR0\r\n") &&
      Step(1, "ns.CVR", "CVR 5 6.2.0208 6.2.0208 6.2.0208 http://x http://y\r\n") &&
      Step(1, "ns.USRI", std::string("USR 6 TWN S ") + kChallenge + "\r\n") &&
      Step(1, "ns.USRS", std::string("USR 7 OK ") + kAccount + " " + kAccount + " 1 0\r\n") &&
      Step(1, "ns.CHG", "CHG 8 NLN 0\r\n")) {
    bool open = true;
    for (size_t i = 0; open && i < afterLogin.size(); ++i) {
      open = afterLogin[i] == "PNG" ? Step(1, "ns.PNG", "QNG 50\r\n")
                                    : Step(1, "ns.XFR", "XFR 9 SB " + sb + " CKI 17262740.1050826919.32308\r\n");
    }
    if (open && nsClosesAfterScript) {
      m_ns.Close();
    } else if (open) {
      m_ns.Do([this](int fd) { ReadClientLine(fd, 1); });  // OUT
    }
  }
  int switchboards = 0;
  for (const std::string& item : afterLogin) switchboards += item == "XFR" ? 1 : 0;
  m_sb.Connections(switchboards * logins > 0 ? switchboards * logins : 1);
  m_dispatch.Connections(logins);
  m_ns.Connections(logins);
  if (Step(2, "sb.USR", std::string("USR 1 OK ") + kAccount + " Me\r\n")) {
    m_sb.Do([this](int fd) { ReadClientLine(fd, 2); });
    m_sb.Do([this](int fd) {
      std::string reply = std::string("CAL 2 RINGING 11752013\r\nJOI ") + kContact + " Buddy\r\n";
      auto it = answer.find("sb.CAL");
      if (it != answer.end()) reply = it->second;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t index = static_cast<size_t>(m_sbIndex++);
        if (index < cal.size()) reply = cal[index];
      }
      ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    });
    m_sb.Do([this](int fd) { ReadMessage(fd); });
    auto it = answer.find("sb.ACK");
    m_sb.Send(it != answer.end() ? it->second : "ACK 3\r\n");
  }
  if (passport.empty()) passport.push_back(Ok200());
  if (passport.size() == 1 && logins > 1) passport.resize(static_cast<size_t>(logins), passport[0]);
  const std::string self = "127.0.0.1:" + std::to_string(PassportPort());
  for (std::string& answer : passport) {
    for (size_t at; (at = answer.find("{passport}")) != std::string::npos;) answer.replace(at, 10, self);
  }
  m_passport.Connections(static_cast<int>(passport.size()));
  m_passport.Do([this](int fd) {
    std::string request;
    std::string response;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      response = passport[static_cast<size_t>(m_passportIndex++)];
    }
    bool handshook = false;
    TlsExchange(fd, m_ca.Server(passportCertificate), response, &request, &handshook);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
    m_handshakes.push_back(handshook);
  });
  setenv("ORVNOTIFY_MSN_PASSPORT_HOST", ("127.0.0.1:" + std::to_string(PassportPort())).c_str(), 1);
  setenv("ORVNOTIFY_CA_FILE", CaFile().c_str(), 1);
  m_dispatch.Start();
  m_ns.Start();
  m_sb.Start();
  m_passport.Start();
}

void MsnNetwork::Stop() {
  m_dispatch.StopListening();
  m_ns.StopListening();
  m_sb.StopListening();
  m_passport.StopListening();
}

}  // namespace orvtest
