// CWebChannelImpl: one web notification per SendWebNotify: an HTTP GET or POST, plain or
// inside TLS, over a fresh CHttpConn (directly, through SOCKS 4/5 or an HTTP proxy), with server
// credentials for 401 challenges, mapped to the web result codes. One thread at a time.
#pragma once

#include "frame/BaseChannel.hpp"
#include "orvnotify/orvnotify_web.h"
#include "source/util/crypto/SecretString.hpp"
#include "source/util/text/ByteString.hpp"

class CHttpConn;

class CWebChannelImpl : public CBaseChannel {
 public:
  enum { kMaxHost = 256, kMaxCredential = 64, kMaxPath = 1024, kMaxHeaders = 10240 };

  CWebChannelImpl(CBaseSender* sender, const char* host, unsigned short port, const char* user,
                  const char* password);

  void SetTimeout(int seconds);
  // https to host:port instead of http.
  void SetTLS(bool tls) { m_tls = tls; }
  int SetProxy(int type, const char* host, unsigned short port, const char* user, const char* password);
  int SendWebNotify(int method, const char* path, const char* headers, const char* data, unsigned int length,
                    char* buffer, int* bufferLength);
  int RecvResponse() const { return m_lastResult; }
  // The status of the last send's final answer; 0 when none was read.
  int HttpStatus() const { return m_httpStatus; }
  // Sends over connection (kept by the caller for one origin and one route) instead of a
  // connection of its own; null: a fresh one per request.
  void UseConnection(CHttpConn* connection) { m_connection = connection; }
  // The wait the last answer asked for (Retry-After on 429 or 503), 0 when none.
  long long RetryAfterMs() const { return m_retryAfterMs; }

 private:
  int send(int method, const char* path, const char* headers, const char* data, unsigned int length, char* buffer,
           int* bufferLength);

  CByteString m_host;
  unsigned short m_port;
  CByteString m_user;
  SecretString m_password;
  int m_proxyType = PROXY_NONE;
  CByteString m_proxyHost;
  unsigned short m_proxyPort = 0;
  CByteString m_proxyUser;
  SecretString m_proxyPassword;
  bool m_proxyValid = true;
  bool m_credentialsValid = true;
  bool m_tls = false;
  int m_httpStatus = 0;
  long long m_retryAfterMs = 0;
  CHttpConn* m_connection = nullptr;
};
