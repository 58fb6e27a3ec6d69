// Version exports.
#include "orvnotify/orvnotify.h"

extern "C" ORVNOTIFY_API const char* GetORVNotifyFullVersion(void) { return "1.3.0.1037"; }

extern "C" ORVNOTIFY_API void GetORVNotifyVersion(unsigned short* major, unsigned short* minor) {
  if (major != nullptr) *major = 1;
  if (minor != nullptr) *minor = 3;
}
