// CIMSender: the login reuse rule, the call's deadline and the socket set-up shared by
// the MSN and OSCAR senders.
#include "source/notify/im/IMSender.hpp"

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_im.h"
#include "source/util/net/Connect.hpp"
#include "source/util/net/OrvSocket.hpp"

namespace {

// Runs the protocol-independent part of a sender: its references, lock, time budget, socket and
// the decision to reuse a login. invokeSender either keeps the live connection or goes through
// logout, _initSocket and login in that order. connectTo relies on the socket and proxy endpoint
// that _initSocket stored, and fails without a socket.
const char* LockName(int kind) {
  switch (kind) {
    case IM_MSN:
      return "MSN";
    case IM_ICQ:
      return "ICQ";
    default:
      return "AIM";
  }
}

}  // namespace

CIMSender::CIMSender(int kind) : m_kind(kind), m_lock(LockName(kind)) {}

CIMSender::~CIMSender() = default;

bool CIMSender::accquire() {
  m_lock.Enter();
  return true;
}

bool CIMSender::release() {
  m_lock.Leave();
  return true;
}

CIMSender* CIMSender::addRef() {
  // Relaxed order is enough because the sender is already kept alive by a reference, in the pool's
  // case by the slot's under its lock.
  m_refs.fetch_add(1, std::memory_order_relaxed);
  return this;
}

void CIMSender::dropRef() {
  // fetch_sub returns the count before the drop, so 1 marks the last reference. Acquire-release
  // order makes other threads' earlier writes visible before the delete.
  if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool CIMSender::setResult(int code) {
  m_result = code;
  return code >= 0;
}

bool CIMSender::logout() {
  m_socket.Reset();
  // Without this the next invokeSender could match a login whose socket is gone.
  m_fingerprint.Clear();
  return true;
}

int CIMSender::countDown(int ms) {
  if (ms == 0) return m_call.IsSet() ? m_call.LeftMs() : 0;
  m_call = Deadline::In(ms);
  return ms;
}

bool CIMSender::_initSocket(const net::ProxySettings& proxy, int timeoutMs) {
  m_proxy = proxy.IsSocks() ? proxy : net::ProxySettings();
  m_socket = net::NewStreamSocket(m_proxy, timeoutMs, Deadline());
  if (!m_socket) return setResult(ORV_IM_CREATE_FAILED);
  return true;
}

int ConnectIMSocket(OrvSocket* socket, const net::Endpoint& server, const net::ProxySettings& proxy, int timeoutMs) {
  int r = net::ConnectOn(socket, server, proxy.IsSocks() ? proxy : net::ProxySettings(), nullptr, timeoutMs);
  return r == 0 ? 0 : ORVNOTIFY_FAMILY_IM + OrvSocket::PublicCode(r);
}

bool CIMSender::connectTo(const std::string& host, unsigned short port, int timeoutMs) {
  if (!m_socket) return setResult(ORV_IM_CREATE_FAILED);
  return setResult(ConnectIMSocket(m_socket.get(), {host, port}, m_proxy, timeoutMs));
}

bool CIMSender::invokeSender(const im::IMAccount& account, int timeoutMs) {
  DebugTrace(ORV_TRACE_DETAIL, "CIMSender::invokeSender()", "[%s(%d)]\n\n", ORV_POS);
  im::LoginFingerprint fp = im::LoginFingerprint::Of(account.user, account.password.get());
  if (!fp.IsEmpty() && fp.Matches(m_fingerprint) && isAlive()) return true;
  logout();
  if (!_initSocket(account.proxy, timeoutMs)) return false;
  if (!login(account)) return false;
  m_fingerprint = fp;
  return true;
}
