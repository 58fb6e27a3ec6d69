// CBaseChannel: the state every channel implementation shares. The sender belongs to
// the pool; a channel only points at it.
#pragma once

class CBaseSender;

class CBaseChannel {
 public:
  enum { kDefaultTimeoutSeconds = 30 };

  virtual ~CBaseChannel() = default;

  CBaseSender* m_sender = nullptr;  // not owned
  int m_lastResult = 0;
  int m_timeout = kDefaultTimeoutSeconds;  // seconds

 protected:
  explicit CBaseChannel(CBaseSender* sender) : m_sender(sender) {}
  CBaseChannel(const CBaseChannel&) = delete;
  CBaseChannel& operator=(const CBaseChannel&) = delete;
};
