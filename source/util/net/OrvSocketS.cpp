// SOCKS handshakes (RFC 1928, RFC 1929, and the SOCKS 4 protocol):
//
//   SOCKS4 request  | VN=4 | CD=1 | DSTPORT(2) | DSTIP(4) | USERID | 0 |
//   SOCKS4 reply    | VN=0 | CD (90 granted, 91 rejected, 92, 93) | 6 bytes |
//   SOCKS5 methods  | VER=5 | NMETHODS=1 | METHOD (0 none, 2 user/password) |
//   SOCKS5 login    | 1 | ULEN | UNAME | PLEN | PASSWD |  -> | 1 | STATUS |
//   SOCKS5 connect  | 5 | CMD=1 | RSV | ATYP (1 IPv4, 4 IPv6) | DST.ADDR (4 or 16) | DST.PORT(2) |
//   SOCKS5 reply    | 5 | REP | RSV | ATYP | BND.ADDR (4, 16 or 1+n) | BND.PORT(2) |
#include "source/util/net/OrvSocketS.hpp"

#include <openssl/crypto.h>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <new>

#include "frame/DebugTrace.hpp"
#include "source/platform/AddrInfoList.hpp"
#include "source/util/net/Resolver.hpp"
#include "source/util/net/SocksReply.hpp"
#include "source/util/wire/WireWriter.hpp"

namespace {

using wire::WireWriter;

// Opens a connection through a SOCKS proxy and then leaves the traffic to the base socket. connect
// resolves the target, connects to the proxy, runs the handshake for m_version and sets
// m_connected to 1 only once the proxy has granted the request. Until then recv, send and
// sendPieces refuse to work. The handshake itself builds its requests with WireWriter, moves bytes
// with sendAll and recvExactly, and has the socks functions judge the replies.
const char kConnectLabel[] = "OrvSocketS::connect";

constexpr uint8_t kVersion4 = 4;
constexpr uint8_t kVersion5 = 5;
constexpr uint8_t kLoginVersion = 1;  // of the RFC 1929 sub-negotiation
constexpr uint8_t kConnectCommand = 1;
constexpr uint8_t kAddressIPv4 = 1;
constexpr uint8_t kAddressIPv6 = 4;

// The first IPv6 address of host (RFC 1928 lets a SOCKS 5 target be one): 0,
// OrvSocket::ERR_RESOLVE when it has none, or ERR_TIMEOUT when deadline passed first.
int ResolveIPv6(const char* host, unsigned char address[16], const Deadline& deadline) {
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  AddrInfoList list;
  if (host == nullptr) return OrvSocket::ERR_RESOLVE;
  const int r = net::Resolve(host, nullptr, hints, deadline, &list);
  if (r == net::kResolveTimedOut) return OrvSocket::ERR_TIMEOUT;
  if (r != 0 || !list) return OrvSocket::ERR_RESOLVE;
  std::memcpy(address, &reinterpret_cast<const sockaddr_in6*>(list->ai_addr)->sin6_addr, 16);
  return 0;
}

}  // namespace

OrvSocketS::OrvSocketS(const char* proxyHost, unsigned short proxyPort, const char* user, const char* password)
    : m_proxyHost(proxyHost ? proxyHost : ""), m_proxyPort(proxyPort), m_version(user != nullptr ? 5 : 4) {
  // The password is taken only together with a user, so a SOCKS 4 socket holds neither. The null
  // checks matter because a std::string must not be made from a null pointer.
  if (user != nullptr) {
    m_user = user;
    m_password = password ? password : "";
  }
  DebugTrace(ORV_TRACE_DETAIL, "OrvSocketS::OrvSocketS()", "[%s(%d)]\n\n", ORV_POS);
}

OrvSocketS::~OrvSocketS() {
  // The proxy password must not linger in freed memory.
  if (!m_password.empty()) OPENSSL_cleanse(&m_password[0], m_password.size());
}

bool OrvSocketS::create(int family, unsigned short port, int type, const char* address) {
  DebugTrace(ORV_TRACE_DETAIL, "OrvSocketS::create()", "[%s(%d)]\n\n", ORV_POS);
  return OrvSocket::create(family, port, type, address);
}

// Copies the proxy settings but not the connection: the copy starts with m_connected at 0 and
// needs its own connect. Returns null when CreateInstance does.
OrvSocket* OrvSocketS::_clone() {
  // m_version is passed as the kind, so the copy speaks the same version only while KIND_SOCKS4 is
  // 4 and KIND_SOCKS5 is 5.
  OrvSocket* copy = OrvSocket::CreateInstance(m_version, m_proxyHost.c_str(), m_proxyPort,
                                              m_version == 5 ? m_user.c_str() : nullptr, m_password.c_str());
  if (copy != nullptr) {
    // The time-out and deadline are not constructor arguments, so they have to be carried over
    // separately.
    copy->setTimeOut(m_timeout);
    copy->setDeadline(m_deadline);
  }
  return copy;
}

// Before the proxy has granted a connection this returns 0 and leaves the buffer untouched;
// m_lastError gives the reason.
int OrvSocketS::recv(char* buffer, int length, bool all, int flags) {
  if (m_connected != 1) {
    m_lastError = ERR_PROXY_NOT_CONNECTED;
    return 0;
  }
  int n = OrvSocket::recv(buffer, length, all, flags);
  DebugTrace(ORV_TRACE_DETAIL, "OrvSocketS::recv()", "count = %d, [%s(%d)]\n\n", n, ORV_POS);
  return n;
}

int OrvSocketS::send(const char* buffer, int length, bool all, int flags) {
  if (m_connected != 1) {
    m_lastError = ERR_PROXY_NOT_CONNECTED;
    return 0;
  }
  int n = OrvSocket::send(buffer, length, all, flags);
  DebugTrace(ORV_TRACE_DETAIL, "OrvSocketS::send()", "count = %d, [%s(%d)]\n\n", n, ORV_POS);
  return n;
}

// Applies the same gate as send, so no piece can go to the proxy as if it were part of the
// handshake.
int OrvSocketS::sendPieces(const Piece* pieces, int count, int flags) {
  if (m_connected != 1) {
    m_lastError = ERR_PROXY_NOT_CONNECTED;
    return 0;
  }
  return OrvSocket::sendPieces(pieces, count, flags);
}

// Calls the base send by its qualified name because m_connected is still 0 during the handshake
// and this class's own send would refuse. A short count is a failure.
bool OrvSocketS::sendAll(const unsigned char* buffer, int length) {
  return OrvSocket::send(reinterpret_cast<const char*>(buffer), length, true, 0) == length;
}

bool OrvSocketS::recvExactly(unsigned char* buffer, int length) {
  // TCP keeps no message boundaries: a reply may come in pieces.
  return OrvSocket::recv(reinterpret_cast<char*>(buffer), length, true, 0) == length;
}

bool OrvSocketS::authenticationV5() {
  const char* label = "OrvSocketS::authenticationV5()";
  bool login = !m_user.empty() && !m_password.empty();
  unsigned char methods[3];
  WireWriter offer(methods, sizeof methods);
  offer.U8(kVersion5);
  offer.U8(1);  // one method offered
  offer.U8(login ? socks::kMethodLogin : socks::kMethodNone);
  DebugTrace(ORV_TRACE_DETAIL, label, ">>DEBUG<< 00001, [%s(%d)]\n\n", ORV_POS);
  // A proxy too slow for the time-out is a time-out, whatever step it stalled in.
  auto fail = [this](int code) {
    if (m_lastError != ERR_TIMEOUT) m_lastError = code;
    return false;
  };
  if (!sendAll(methods, static_cast<int>(offer.Length()))) return fail(ERR_PROXY_NO_METHOD);
  unsigned char reply[2];
  int method = recvExactly(reply, 2) ? socks::ChosenMethod(reply, sizeof reply) : -1;
  if (method < 0) {
    DebugTrace(ORV_TRACE_DETAIL, label, ">>DEBUG<< 00100, count=%d, [%s(%d)]\n\n", 0, ORV_POS);
    return fail(ERR_PROXY_NO_METHOD);
  }
  if (method == socks::kMethodNone) return true;
  // RFC 1929: each of user name and password is 1 to 255 bytes; nothing goes out otherwise.
  if (m_user.empty() || m_user.size() > 255 || m_password.empty() || m_password.size() > 255) {
    m_lastError = ERR_PROXY_AUTH;
    return false;
  }
  unsigned char request[3 + 255 + 255];
  WireWriter credentials(request, sizeof request);
  credentials.U8(kLoginVersion);
  credentials.Prefixed8(m_user.data(), m_user.size());
  credentials.Prefixed8(m_password.data(), m_password.size());
  bool sent = credentials.Ok() && sendAll(request, static_cast<int>(credentials.Length()));
  memset(request, 0, sizeof request);
  unsigned char status[2];
  if (!sent || !recvExactly(status, 2) || !socks::LoginAccepted(status, sizeof status)) return fail(ERR_PROXY_AUTH);
  DebugTrace(ORV_TRACE_DETAIL, label, ">>DEBUG<< 00008, count=%d, [%s(%d)]\n\n", 2, ORV_POS);
  return true;
}

// Needs at least two bytes in reply, since the code follows the version byte in both protocols.
// m_lastError stays as it was on success.
bool OrvSocketS::checkResult(const unsigned char* reply) {
  int error = socks::ReplyError(m_version, reply, 2);
  if (error == ERR_NONE) return true;
  m_lastError = error;
  return false;
}

bool OrvSocketS::connect(const char* host, unsigned short port, int timeoutMs) {
  DebugTrace(ORV_TRACE_DETAIL, "OrvSocketS::connect()", "lpHost=%s, port=%d, [%s(%d)]\n\n", host ? host : "(null)",
             port, ORV_POS);
  m_connected = 0;
  // An IPv4 address as before; a SOCKS 5 target without one may be IPv6.
  unsigned char address[16];
  size_t addressLength = 4;
  const Deadline lookup = Deadline::Earlier(m_deadline, Deadline::In(timeoutMs != 0 ? timeoutMs : m_timeout));
  if (int r = GetHostByName(host, address, lookup); r != 0) {
    if (r == ERR_RESOLVE && m_version == 5) r = ResolveIPv6(host, address, lookup);
    if (r != 0) {
      m_lastError = r;
      return false;
    }
    addressLength = 16;
  }
  if (m_version < 4) {
    m_lastError = ERR_PROXY_GENERAL;
    return false;
  }
  if (!OrvSocket::connect(m_proxyHost.c_str(), m_proxyPort, timeoutMs)) {
    if (m_lastError != ERR_TIMEOUT) m_lastError = ERR_PROXY_GENERAL;
    return false;
  }
  m_lastError = ERR_NONE;
  bool ok = false;
  if (m_version == 5) {
    unsigned char request[22];
    WireWriter w(request, sizeof request);
    w.U8(kVersion5);
    w.U8(kConnectCommand);
    w.U8(0);  // RSV
    w.U8(addressLength == 16 ? kAddressIPv6 : kAddressIPv4);
    w.Bytes(address, addressLength);
    w.BE16(port);
    unsigned char reply[socks::kV5ReplyMax];
    ok = authenticationV5() && sendAll(request, static_cast<int>(w.Length()));
    // The bound address that follows the head depends on its type; read it all so no
    // reply byte is taken for application data.
    size_t got = 0;
    for (size_t wanted = socks::kV5ReplyHead; ok && got < wanted; wanted = socks::V5ReplySize(reply, got)) {
      ok = recvExactly(reply + got, static_cast<int>(wanted - got));
      got = wanted;
    }
    ok = ok && socks::V5ReplySize(reply, got) == got && checkResult(reply);
  } else {
    unsigned char request[9];
    WireWriter w(request, sizeof request);
    w.U8(kVersion4);
    w.U8(kConnectCommand);
    w.BE16(port);
    w.Bytes(address, 4);
    w.U8(0);  // an empty USERID
    unsigned char reply[socks::kV4ReplyLength];
    ok = sendAll(request, static_cast<int>(w.Length())) && recvExactly(reply, sizeof reply);
    DebugTrace(ORV_TRACE_DETAIL, kConnectLabel, "OrvSocket::recv() count=%d, [%s(%d)]\n\n", ok ? 8 : 0, ORV_POS);
    ok = ok && checkResult(reply);
    if (!ok) {
      // A fresh, unconnected IPv4 socket for the next attempt.
      OrvSocket::create(AF_INET, 0, SOCK_STREAM, nullptr);
    }
  }
  if (!ok) {
    // The step that failed said why (a refused login, the proxy's reply code, a time-out);
    // anything else is the proxy's general failure.
    if (m_lastError == ERR_NONE || m_lastError == ERR_RECV || m_lastError == ERR_SEND || m_lastError == ERR_RESET)
      m_lastError = ERR_PROXY_GENERAL;
    return false;
  }
  m_connected = 1;
  m_connectedHost = host ? host : "";
  m_lastError = ERR_NONE;
  return true;
}
