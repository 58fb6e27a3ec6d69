// The pager C export: one CPager on the given COM port per page.
#include "frame/ExportEdge.hpp"
#include "orvnotify/CPager.hpp"
#include "orvnotify/orvnotify_pager.h"

extern "C" ORVNOTIFY_API int PagerNotify(const char* phone, const char* message, unsigned int waitSeconds,
                                         int port) {
  return ExportEdge(ORV_PAGER_NO_MEMORY, ORV_PAGER_MODEM_FAILED, [&] {
    CPager pager(port);
    return pager.DoNotify(phone, message, waitSeconds);
  });
}
