// CHttpsConn: the same exchanges inside TLS (RFC 9110 4.2.2 "https"). Each exchange opens
// its own connection; through an HTTP proxy a CONNECT tunnel is opened first (RFC 9110
// 9.3.6). The peer is verified against the trusted store and the server's host name
// before any request byte is written. One thread at a time.
#pragma once

#include <memory>

#include "source/util/http/HttpConn.hpp"

class OrvSecureHandler;

class CHttpsConn : public CHttpConn {
 public:
  // The instant-message family's "the secure request failed": the Passport login is this
  // class's caller.
  enum { HTTPS_FAILED = ORVNOTIFY_FAMILY_IM - 11 };

  CHttpsConn();
  ~CHttpsConn() override;
  // 0, or -7000011 for any failure.
  int handleRequest(CHttpRequest& request, CHttpResponse& response) override;

 protected:
  void disconnect() override;
  // 0, or -7000000 plus the cause.
  int establishTunnel(CHttpRequest& request, CHttpResponse& response);
  bool startTLS();

 private:
  void dropTLS();

  std::unique_ptr<OrvSecureHandler> m_tls;  // the TLS session of the current exchange
};
