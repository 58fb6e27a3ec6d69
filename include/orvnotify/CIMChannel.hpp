// CIMChannel: the handle of an instant-message channel made by CORVNotify::EstabChannelIM.
// It owns its implementation; copies share it, counted: the last copy released or
// destroyed frees it (copies used on two threads at once are the caller's to
// serialise). The
// implementation holds a reference to the pooled sender of its network, so releasing
// one handle never frees a sender that the pool or another handle still uses. One
// thread at a time per handle; handles of the same network may send at once (their
// conversations take turns on the shared sender).
#ifndef ORVNOTIFY_CIMCHANNEL_HPP
#define ORVNOTIFY_CIMCHANNEL_HPP

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_im.h>

class CIMChannelImpl;

class ORVNOTIFY_API CIMChannel {
 public:
  CIMChannel(const CIMChannel& other);
  CIMChannel& operator=(const CIMChannel& other);

  // Seconds for the whole call and each socket wait; 0 or less means 30.
  void SetTimeout(int seconds);
  // Login server; a null host or a port of 0 selects the network's default.
  void SetServer(IM_TYPE type, const char* host, unsigned short port);
  // SOCKS 4 (no credentials) or SOCKS 5 (user and password); other kinds connect directly.
  void SetProxy(PROXY_TYPE type, const char* host, unsigned short port, const char* user, const char* password);
  // SendIM with MUL_US_ASCII.
  int SendMessage(const char* text, unsigned int length);
  // Sends text (length 0: up to the terminator; never past it) to every destination.
  // Non-zero when at least one destination received it; RecvResponse then gives 0, or
  // the code of a later destination's failure. The last argument is unused.
  int SendIM(const char* text, unsigned int length, MUL_TYPE charset, const char* unused);
  // The code of the last SendIM (0 success).
  int RecvResponse();
  // Drops this handle's hold on the pooled sender (and the pool's, when its slot still
  // holds that sender), then destroys the handle.
  void Release();

 protected:
  explicit CIMChannel(CIMChannelImpl* impl);
  virtual ~CIMChannel();
  friend class CORVNotify;

  CIMChannelImpl* m_impl;
};

#endif
