// What one worker keeps open between deliveries: a kept-alive HTTP connection per origin
// and route, so that successive items to one web server or hosted service go over one
// connection instead of one each. Owned by the worker; used by one thread at a time.
#pragma once

#include <map>
#include <memory>
#include <string>

class CHttpConn;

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
  size_t Kept() const { return m_http.size(); }

  static constexpr size_t kMostKept = 64;

 private:
  std::map<std::string, std::pair<long long, std::unique_ptr<CHttpConn>>> m_http;  // key -> (last use, conn)
  long long m_uses = 0;
};
