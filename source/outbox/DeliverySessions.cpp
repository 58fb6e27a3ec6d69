// Connections kept between deliveries; see DeliverySessions.hpp.
#include "source/outbox/DeliverySessions.hpp"

#include <algorithm>

#include "source/util/http/HttpConn.hpp"

CDeliverySessions::CDeliverySessions() = default;
CDeliverySessions::~CDeliverySessions() = default;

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
