/*
 * Adapts an MSN session to the sender interface: login copies the account into the session's
 * parameters, and setResult turns the session's codes into the bool that callers get.
 */
#include "source/notify/im/msn/IMSenderMSN.hpp"

#include "orvnotify/orvnotify_im.h"

CIMSenderMSN::CIMSenderMSN() : CIMSender(IM_MSN), m_session(callDeadline()) {}

CIMSenderMSN::~CIMSenderMSN() { CIMSenderMSN::logout(); }

bool CIMSenderMSN::login(const im::IMAccount& account) {
  msn::LoginParameters p;
  p.account = account.user;
  p.password = account.password.get();
  p.dispatch = {account.host, account.port};
  p.proxy = account.proxy;
  return setResult(m_session.login(socket(), p));
}

bool CIMSenderMSN::sendMsg(const std::string& destination, const char* text, unsigned int length, int,
                           std::string*) {
  return setResult(m_session.sendMessage(destination, text, length));
}

// The session goes first, because it writes its farewell on the sender's socket.
bool CIMSenderMSN::logout() {
  m_session.logout();
  return CIMSender::logout();
}

bool CIMSenderMSN::isAlive() { return loggedIn() && m_session.isAlive(); }
