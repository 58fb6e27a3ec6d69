// GetORVNotifyComponentVersions: the TLS library and ICU as this process found them, for
// `orvnotify --version` and for hosts that log what they run on.
#include <openssl/crypto.h>

#include <cstdlib>
#include <string>

#include "frame/ExportEdge.hpp"
#include "orvnotify/orvnotify.h"
#include "source/util/text/CharsetConverter.hpp"

namespace {

std::string IcuLine() {
  int error = 0;
  CCharsetConverter* converter = CCharsetConverter::GetInstance(&error);
  if (converter == nullptr) {
    const char* name = std::getenv("ORVNOTIFY_ICU_LIBRARY");
    return std::string("ICU: not found (") + (name != nullptr && *name != '\0' ? name : "libicuuc.so.72") +
           "); texts go out unconverted";
  }
  std::string path = converter->LoadedPath();
  // The real file name carries the version: libicuuc.so.72.1.
  size_t so = path.rfind(".so.");
  std::string version = so != std::string::npos ? path.substr(so + 4) : "unknown version";
  return "ICU: " + version + " (" + (path.empty() ? converter->GetLibraryName() : path) + ")";
}

}  // namespace

extern "C" ORVNOTIFY_API const char* GetORVNotifyComponentVersions(void) {
  return ExportEdge("TLS: unknown\nICU: unknown", [] {
    // Made once: what was found does not change while the library is loaded.
    static const std::string text =
        std::string("TLS: ") + OpenSSL_version(OPENSSL_VERSION) + "\n" + IcuLine();
    return text.c_str();
  });
}
