// The print module's one export: the backend table for a library of the same version.
#include <cstring>

#include "modules/print/PrintSurfaceCairo.hpp"
#include "modules/print/Spooler.hpp"
#include "source/platform/PrintBackend.hpp"

namespace {
const PrintBackend kBackend = {spooler::ListQueues, OpenPrintSurface};
}  // namespace

extern "C" __attribute__((visibility("default"))) const PrintBackend* OrvPrintBackend(const char* libraryVersion) {
  if (libraryVersion == nullptr || std::strcmp(libraryVersion, ORVNOTIFY_VERSION_FULL) != 0) return nullptr;
  return &kBackend;
}
