// OrvSocketS: an OrvSocket whose connect reaches the target through a SOCKS proxy:
// SOCKS 4 (no user id) or SOCKS 5 (RFC 1928) with no authentication or user name and
// password (RFC 1929). The target is resolved here to an IPv4 address; the proxy never
// sees a name. After the handshake send and recv carry the bytes unchanged.
// One thread at a time.
#pragma once

#include <string>

#include "source/util/net/OrvSocket.hpp"

class OrvSocketS : public OrvSocket {
 public:
  // A null user makes a SOCKS 4 socket; any user (even "") a SOCKS 5 socket.
  OrvSocketS(const char* proxyHost, unsigned short proxyPort, const char* user, const char* password);
  ~OrvSocketS() override;

  bool create(int family, unsigned short port, int type, const char* address) override;
  bool connect(const char* host, unsigned short port, int timeoutMs) override;
  int recv(char* buffer, int length, bool all, int flags) override;
  int send(const char* buffer, int length, bool all, int flags) override;
  int sendPieces(const Piece* pieces, int count, int flags) override;
  OrvSocket* _clone() override;

  bool authenticationV5();
  // The reply table of both versions; sets m_lastError for a refusal.
  bool checkResult(const unsigned char* reply);

  int version() const { return m_version; }
  bool isProxyConnected() const { return m_connected == 1; }

 private:
  // Exactly length bytes through the base receive, within the time-out.
  bool recvExactly(unsigned char* buffer, int length);
  bool sendAll(const unsigned char* buffer, int length);

  std::string m_proxyHost;
  unsigned short m_proxyPort;
  std::string m_user;
  std::string m_password;
  int m_connected = 0;
  int m_version;
};
