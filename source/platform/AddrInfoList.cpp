// The release of an AddrInfoList, and getaddrinfo into one.
#include "source/platform/AddrInfoList.hpp"

#include <netdb.h>

void AddrInfoRelease::operator()(addrinfo* list) const {
  if (list != nullptr) ::freeaddrinfo(list);
}

int GetAddrInfo(const char* host, const char* service, const addrinfo* hints, AddrInfoList* out) {
  out->reset();
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(host, service, hints, &list);
  out->reset(list);
  return rc;
}
