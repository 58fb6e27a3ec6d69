// The thread's last TLS failure, and its export.
#include "source/util/net/TlsFailure.hpp"

#include "frame/ExportEdge.hpp"
#include "orvnotify/orvnotify.h"

namespace net {

namespace {
std::string& Slot() {
  thread_local std::string reason;
  return reason;
}
}  // namespace

void NoteTlsFailure(const std::string& reason) { Slot() = reason; }

const std::string& LastTlsFailure() { return Slot(); }

}  // namespace net

extern "C" ORVNOTIFY_API const char* ORVNotifyLastTlsError(void) {
  return ExportEdge("", [] { return net::LastTlsFailure().c_str(); });
}
