/*
 * Adapts msn::Session to the pooled sender: login copies the channel's settings into
 * LoginParameters, and the codes of login and sendMessage go through setResult to become the bool
 * that callers see. The session asks for its remaining milliseconds through the countDown
 * callback.
 */
#include "source/notify/im/msn/IMSenderMSN.hpp"

#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/IMChannelImpl.hpp"

CIMSenderMSN::CIMSenderMSN() : CIMSender(IM_MSN), m_session([this] { return countDown(0); }) {}

CIMSenderMSN::~CIMSenderMSN() { CIMSenderMSN::logout(); }

bool CIMSenderMSN::login(CIMChannelImpl& impl) {
  msn::LoginParameters p;
  p.account = impl.user();
  p.password = impl.password();
  p.dispatch = {impl.host(), impl.port()};
  p.proxy.type = impl.proxyType();
  p.proxy.host = impl.proxyHost();
  p.proxy.port = impl.proxyPort();
  p.proxy.user = impl.proxyUser();
  p.proxy.password = impl.proxyPassword();
  return setResult(m_session.login(socket(), p));
}

bool CIMSenderMSN::sendMsg(const std::string& destination, const char* text, unsigned int length, int,
                           std::string*) {
  return setResult(m_session.sendMessage(destination, text, length));
}

bool CIMSenderMSN::logout() {
  // The session sends its OUT and drops its socket pointer before the base class logs out.
  m_session.logout();
  return CIMSender::logout();
}

bool CIMSenderMSN::isAlive() { return loggedIn() && m_session.isAlive(); }
