// What one worker keeps open between deliveries: a kept-alive HTTP connection per origin
// and route, and an SMTP session per server and login, so that successive items to one
// server go over one connection instead of one each (RSET between mails, RFC 5321
// 4.1.1.5). Owned by the worker; used by one thread at a time.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

class CHttpConn;
class CSMTPMailImpl;

class CDeliverySessions {
 public:
  CDeliverySessions();
  ~CDeliverySessions();
  CDeliverySessions(const CDeliverySessions&) = delete;
  CDeliverySessions& operator=(const CDeliverySessions&) = delete;

  // The connection kept for key (scheme, host, port, proxy and login: one origin by one
  // route as one user), made on first use. At most kMostKept are kept: past that the
  // oldest is closed.
  CHttpConn* HttpConnection(const std::string& key);
  size_t Kept() const { return m_http.size() + m_mail.size(); }
  // The SMTP client kept for key (server, port, security and login), made on first use;
  // its session may be open from an earlier mail. A session left unused for
  // kMailIdleMs is ended first: servers drop idle clients (RFC 5321 4.5.3.2.7).
  CSMTPMailImpl* MailSession(const std::string& key);
  static constexpr long long kMailIdleMs = 20000;

  static constexpr size_t kMostKept = 64;

 private:
  std::map<std::string, std::pair<long long, std::unique_ptr<CHttpConn>>> m_http;  // key -> (last use, conn)
  struct KeptMail {
    long long use = 0;
    std::chrono::steady_clock::time_point last;
    std::unique_ptr<CSMTPMailImpl> smtp;
  };
  std::map<std::string, KeptMail> m_mail;
  long long m_uses = 0;
};
