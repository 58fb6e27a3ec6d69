// CIMChannelImpl: channel settings and the conversation of one SendIM.
#include "source/notify/im/IMChannelImpl.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/IMNames.hpp"
#include "source/notify/im/IMSender.hpp"
#include "source/notify/im/IMSenderPool.hpp"
#include "source/util/net/Endpoint.hpp"

namespace {

// Holds one channel's settings and drives a conversation from them. The setters normalise their
// input, and the sender reads the results back through the accessors when SendIM passes the
// channel to invokeSender, so the settings must be in place before SendIM. SendIM then walks the
// destination list with _extractDest, sharing m_cursor and m_listUsedUp with it, and leaves its
// outcome in m_lastResult.
const char kNameSpace[] = " \r\n\t";
// Holds ';' as well, so that separators at either end of a list are trimmed: ";A;B; " is stored as
// "a;b".
const char kListSpace[] = " \r\n\t;";
// The OSCAR login server of both networks when neither the caller nor
// ORVNOTIFY_OSCAR_SERVER names one.
const char kOSCARHost[] = "login.icq.com";
const char kMSNHost[] = "messenger.hotmail.com";

std::string OrEmpty(const char* text) { return text ? text : ""; }

// The configured login server of a network: the setting's host[:port], else the
// historical host and the network's port.
IMServer ConfiguredServer(const char* setting, const char* host, unsigned short port) {
  IMServer server{host, port};
  const char* value = std::getenv(setting);
  if (value != nullptr && *value != '\0') {
    IMServer configured{"", port};
    net::Endpoint parsed{"", port};
    if (net::ParseEndpoint(value, &parsed) == net::EndpointParse::kOk) {
      configured.host = parsed.host;
      configured.port = parsed.port != 0 ? parsed.port : port;
      server = configured;
    }
    else
      DebugTrace(ORV_TRACE_WARN, "CIMChannelImpl::SetServer", "%s is not host[:port]\n", setting);
  }
  return server;
}

}  // namespace

IMServer DefaultMSNServer() { return ConfiguredServer("ORVNOTIFY_MSN_SERVER", kMSNHost, CIMChannelImpl::kPortMSN); }

IMServer DefaultOSCARServer() {
  return ConfiguredServer("ORVNOTIFY_OSCAR_SERVER", kOSCARHost, CIMChannelImpl::kPortOSCAR);
}

CIMChannelImpl::CIMChannelImpl(CIMSender* sender) : CBaseChannel(sender) {}

CIMChannelImpl::~CIMChannelImpl() { DropSender(); }

CIMSender* CIMChannelImpl::sender() const { return static_cast<CIMSender*>(m_sender); }

void CIMChannelImpl::DropSender() {
  CIMSender* held = sender();
  // Cleared before the release, so a second call, such as the destructor's after an explicit
  // DropSender, passes null and does nothing.
  m_sender = nullptr;
  ReleasePooledIMSender(held);
}

void CIMChannelImpl::SetServer(int type, const char* host, unsigned short port) {
  m_account.type = type;
  if (type == IM_MSN || type == IM_ICQ || type == IM_AIM) {
    IMServer fallback = type == IM_MSN ? DefaultMSNServer() : DefaultOSCARServer();
    unsigned short defaultPort = type == IM_MSN ? kPortMSN : kPortOSCAR;
    m_account.host = host ? host : fallback.host;
    m_account.port = port != 0 ? port : (host ? defaultPort : fallback.port);
  }
}

void CIMChannelImpl::SetSource(const char* user, const char* password) {
  m_account.user = im::LowerAscii(im::Trim(OrEmpty(user), kNameSpace));
  m_account.password.assign(password);
}

void CIMChannelImpl::SetDestination(const char* list) {
  m_destinations = im::LowerAscii(im::Trim(OrEmpty(list), kListSpace));
  m_cursor = 0;
  m_listUsedUp = false;
}

int CIMChannelImpl::timeoutMs() const {
  // Multiplied in 64 bits because int would overflow: 2147484 seconds are 2147484000 ms, just
  // above INT_MAX, and are cut to it.
  int64_t ms = static_cast<int64_t>(m_timeout) * 1000;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Zero and negative values become the default, since countDown reads 0 ms as a question about the
// time left, not as a new budget.
void CIMChannelImpl::SetTimeout(int seconds) { m_timeout = seconds > 0 ? seconds : kDefaultTimeoutSeconds; }

void CIMChannelImpl::SetProxy(int type, const char* host, unsigned short port, const char* user,
                              const char* password) {
  m_account.proxy.type = type;
  m_account.proxy.host = OrEmpty(host);
  m_account.proxy.port = port;
  m_account.proxy.user = OrEmpty(user);
  m_account.proxy.password.assign(password);
}

bool CIMChannelImpl::_extractDest(std::string* out) {
  // The last piece has no ';' to move the cursor past, so m_listUsedUp ends the walk. In "a;;b"
  // the cursor goes from 0 to 2 and 3, the empty piece between is skipped, and "b" sets the flag.
  while (!m_listUsedUp) {
    size_t p = m_destinations.find(';', m_cursor);
    if (p == std::string::npos) {
      *out = m_destinations.substr(m_cursor);
      m_listUsedUp = true;
    } else {
      *out = m_destinations.substr(m_cursor, p - m_cursor);
      m_cursor = p + 1;
    }
    if (!out->empty()) return true;  // "a;;b" names two destinations
  }
  return false;
}

int CIMChannelImpl::SendIM(const char* text, unsigned int length, int mulType) {
  DebugTrace(ORV_TRACE_DETAIL, "CIMChannelImpl::SendIM()", "[%s(%d)]\n\n", ORV_POS);
  m_lastResult = 0;
  if (text == nullptr) return 1;
  // A given length never reaches past the terminator.
  size_t available = length == 0 ? std::strlen(text) : strnlen(text, length);
  auto textLength = static_cast<unsigned int>(available);
  if (mulType < 0 || mulType >= kMulTypes) mulType = MUL_US_ASCII;
  CIMSender* s = sender();
  if (s == nullptr) {
    m_lastResult = ORV_IM_NO_SENDER;
    return 0;
  }
  // The lock spans the whole conversation, and is left on every way out.
  struct Conversation {
    explicit Conversation(CIMSender* held) : sender(held) { sender->accquire(); }
    ~Conversation() { sender->release(); }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;
    CIMSender* sender;
  } conversation(s);
  s->countDown(timeoutMs());
  if (!s->invokeSender(m_account, timeoutMs())) {
    m_lastResult = s->getResult();
    return 0;
  }
  int ok = 0;
  m_cursor = 0;
  m_listUsedUp = false;
  std::string destination;
  while (_extractDest(&destination)) {
    std::string reply;
    if (!s->sendMsg(destination, text, textLength, mulType, &reply)) {
      m_lastResult = s->getResult();
      break;
    }
    ok = 1;
  }
  return ok;
}
