#include "source/util/net/ClientCertificate.hpp"

#include <utility>

namespace {
thread_local const ClientCertificate* t_current = nullptr;
}  // namespace

const ClientCertificate* CurrentClientCertificate() { return t_current; }

ScopedClientCertificate::ScopedClientCertificate(std::string certFile, std::string keyFile)
    : m_certificate{std::move(certFile), std::move(keyFile)}, m_outer(t_current) {
  if (!m_certificate.certFile.empty()) t_current = &m_certificate;
}

ScopedClientCertificate::~ScopedClientCertificate() { t_current = m_outer; }
