// The release of an AddrInfoList.
#include "source/platform/AddrInfoList.hpp"

#include <netdb.h>

void AddrInfoRelease::operator()(addrinfo* list) const {
  if (list != nullptr) ::freeaddrinfo(list);
}
