// Library load and unload, in one place. The dynamic loader runs OrvLibraryLoad when a
// host loads liborvnotify.so; the steps are listed here in order rather than left to the
// link order of static objects:
//
//   load:   the shared random generator, the trace configuration and its lock; the locks
//           of the pager and the printer, the print-job list and the pool's nine null
//           slots need no step (they are constant-initialised). What only some hosts
//           need waits for its first use, so that loading stays cheap: the TLS global
//           state (the first TLS connection), the charset converter and ICU (the first
//           conversion), the print module (the first print call).
//   unload: the charset converter is destroyed, every pooled sender is deleted, then the
//           print module is let go.
//
// Unload is registered with __cxa_atexit after the load steps, so it runs before the
// destructors of the objects those steps created, both when the host calls dlclose and
// when the process exits.
#include "frame/DebugTrace.hpp"
#include "frame/SenderPool.hpp"
#include "source/platform/PrintModule.hpp"
#include "source/util/text/CharsetConverter.hpp"
#include "source/util/text/Random.hpp"

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
extern "C" void* __dso_handle;

namespace {

void OrvLibraryUnload(void*) {
  DestroyCharsetConverter();
  PoolDeleteAll();
  UnloadPrintBackend();
}

__attribute__((constructor)) void OrvLibraryLoad() {
  CRandom::Instance();
  DebugTraceLevel();
  __cxa_atexit(OrvLibraryUnload, nullptr, &__dso_handle);
}

}  // namespace
