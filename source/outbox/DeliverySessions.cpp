// Connections kept between deliveries; see DeliverySessions.hpp.
#include "source/outbox/DeliverySessions.hpp"

#include <algorithm>

#include "source/notify/mail/SMTPMailImpl.hpp"
#include "source/util/http/HttpConn.hpp"

CDeliverySessions::CDeliverySessions() = default;
CDeliverySessions::~CDeliverySessions() {
  // QUIT where a session is open, as a client that is done says so.
  for (auto& kept : m_mail)
    if (kept.second.smtp->IsSessionOpen()) kept.second.smtp->CloseSession();
}

CSMTPMailImpl* CDeliverySessions::MailSession(const std::string& key) {
  const auto now = std::chrono::steady_clock::now();
  auto it = m_mail.find(key);
  if (it == m_mail.end()) {
    if (m_mail.size() >= kMostKept) {
      auto oldest = std::min_element(m_mail.begin(), m_mail.end(),
                                     [](const auto& a, const auto& b) { return a.second.use < b.second.use; });
      if (oldest->second.smtp->IsSessionOpen()) oldest->second.smtp->CloseSession();
      m_mail.erase(oldest);
    }
    it = m_mail.emplace(key, KeptMail{0, now, std::make_unique<CSMTPMailImpl>()}).first;
  } else if (it->second.smtp->IsSessionOpen() && now - it->second.last > std::chrono::milliseconds(kMailIdleMs)) {
    it->second.smtp->CloseSession();
  }
  it->second.use = ++m_uses;
  it->second.last = now;
  return it->second.smtp.get();
}

CHttpConn* CDeliverySessions::HttpConnection(const std::string& key) {
  auto it = m_http.find(key);
  if (it == m_http.end()) {
    if (m_http.size() >= kMostKept) {
      auto oldest = std::min_element(m_http.begin(), m_http.end(),
                                     [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
      m_http.erase(oldest);
    }
    it = m_http.emplace(key, std::make_pair(0LL, std::make_unique<CHttpConn>())).first;
  }
  it->second.first = ++m_uses;
  return it->second.second.get();
}
