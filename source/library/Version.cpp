// Version exports. The numbers come from the build (the project version in CMakeLists.txt).
#include "orvnotify/orvnotify.h"

extern "C" ORVNOTIFY_API const char* GetORVNotifyFullVersion(void) { return ORVNOTIFY_VERSION_FULL; }

extern "C" ORVNOTIFY_API void GetORVNotifyVersion(unsigned short* major, unsigned short* minor) {
  if (major != nullptr) *major = ORVNOTIFY_VERSION_MAJOR;
  if (minor != nullptr) *minor = ORVNOTIFY_VERSION_MINOR;
}
