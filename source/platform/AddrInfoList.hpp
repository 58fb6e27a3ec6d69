// AddrInfoList: owns a list that getaddrinfo (RFC 3493 section 6.1) returned and hands it
// back with freeaddrinfo when it goes. Declared without <netdb.h>, so that headers can
// hold one.
#pragma once

#include <memory>

struct addrinfo;

struct AddrInfoRelease {
  void operator()(addrinfo* list) const;
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoRelease>;

// getaddrinfo into *out (emptied first); its result code, 0 on success.
int GetAddrInfo(const char* host, const char* service, const addrinfo* hints, AddrInfoList* out);
