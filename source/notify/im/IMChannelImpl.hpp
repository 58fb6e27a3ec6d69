// CIMChannelImpl: the settings of one instant-message channel (server, account,
// password, proxy, destinations, time-out) and SendIM, which runs one conversation on
// the channel's pooled sender: lock it, start the call's deadline, log in or reuse
// the login, send to each destination. The implementation holds one reference to its
// sender. One thread at a time.
#pragma once

#include <string>

#include "frame/BaseChannel.hpp"
#include "source/notify/im/IMAccount.hpp"

class CIMSender;

class CIMChannelImpl : public CBaseChannel {
 public:
  enum { kMaxAccount = 64, kMaxPassword = 64, kMaxDestinations = 64 };
  enum { kPortMSN = 1863, kPortOSCAR = 5190 };
  enum { kMulTypes = 5 };  // MUL_US_ASCII .. MUL_KOREAN

  // Takes over one reference to sender (dropped by the destructor or DropSender).
  explicit CIMChannelImpl(CIMSender* sender);
  ~CIMChannelImpl() override;

  void SetServer(int type, const char* host, unsigned short port);
  void SetSource(const char* user, const char* password);
  void SetDestination(const char* list);
  void SetTimeout(int seconds);
  void SetProxy(int type, const char* host, unsigned short port, const char* user, const char* password);
  // Non-zero when at least one destination received the text.
  int SendIM(const char* text, unsigned int length, int mulType);
  int RecvResponse() const { return m_lastResult; }

  // The next destination of the list, skipping empty ones; false when used up.
  bool _extractDest(std::string* out);

  CIMSender* sender() const;
  // Lets go of the sender: empties its pool slot when the slot still holds it, then
  // drops this channel's reference.
  void DropSender();

  const im::IMAccount& account() const { return m_account; }
  int type() const { return m_account.type; }
  const std::string& host() const { return m_account.host; }
  unsigned short port() const { return m_account.port; }
  const std::string& user() const { return m_account.user; }
  const std::string& password() const { return m_account.password.get(); }
  int proxyType() const { return m_account.proxy.type; }
  const std::string& proxyHost() const { return m_account.proxy.host; }
  unsigned short proxyPort() const { return m_account.proxy.port; }
  const std::string& proxyUser() const { return m_account.proxy.user; }
  const std::string& proxyPassword() const { return m_account.proxy.password.get(); }
  int timeoutSeconds() const { return m_timeout; }
  // The time-out in milliseconds, saturated at INT_MAX (seconds beyond 24 days).
  int timeoutMs() const;
  const std::string& destinations() const { return m_destinations; }

 private:
  im::IMAccount m_account;
  std::string m_destinations;
  size_t m_cursor = 0;
  bool m_listUsedUp = false;
};

// Default login servers: MSN, and ICQ and AIM together (ORVNOTIFY_OSCAR_SERVER,
// host[:port], replaces the OSCAR one).
struct IMServer {
  std::string host;
  unsigned short port;
};
IMServer DefaultMSNServer();
IMServer DefaultOSCARServer();
