// CWebChannel: the handle of a web channel made by CORVNotify::EstabChannelWeb. It owns
// its implementation; copies share it, counted: the last copy released or destroyed frees
// it. One thread at a time per handle (copies used on two threads at once are the
// caller's to serialise); different channels may be used at once.
#ifndef ORVNOTIFY_CWEBCHANNEL_HPP
#define ORVNOTIFY_CWEBCHANNEL_HPP

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_web.h>

class CWebChannelImpl;

class ORVNOTIFY_API CWebChannel {
 public:
  CWebChannel(const CWebChannel& other);
  CWebChannel& operator=(const CWebChannel& other);

  // Seconds; 0 or less means 30. The time-out is the deadline of each whole
  // notification on the monotonic clock: connection, proxy set-up, request, response,
  // redirects and authentication rounds together.
  void SetTimeout(int seconds);
  // true: later notifications go over TLS (https) to the channel's host and port.
  void SetTLS(bool tls);
  // 1 when accepted, 0 when refused.
  int SetProxy(PROXY_TYPE type, const char* host, unsigned short port, const char* user, const char* password);
  // 1 when the server answered 2xx, 0 otherwise; RecvResponse gives the code.
  int SendWebNotify(WEB_METHOD method, const char* path, const char* headers, const char* data, unsigned int length,
                    char* buffer, int* bufferLength);
  int SendMessageA(const char* path);
  int RecvResponse();
  // The HTTP status of the last send's final answer (200 for a plain success, 404, ...),
  // 0 when no answer was read.
  int GetHttpStatus();
  void Release();

 protected:
  explicit CWebChannel(CWebChannelImpl* impl);
  virtual ~CWebChannel();
  friend class CORVNotify;

 private:
  CWebChannelImpl* m_impl;
};

#endif
