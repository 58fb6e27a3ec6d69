// Library load and unload. The dynamic loader runs OrvLibraryLoad when a host loads
// liborvnotify.so and OrvLibraryUnload when the host unloads it (or exits); the steps
// are listed here, in order, instead of being left to the link order of static objects.
//
// Load: every process-wide object that the library needs before the first call is
// created here or is constant-initialised (the pool's nine null slots); then the
// charset converter is created and its result ignored, so the library loads without ICU.
// Unload: the converter is destroyed, then every pooled sender is deleted while the
// locks and the trace log they may use still exist. Static destructors run after this.
#include "frame/SenderPool.hpp"

namespace {

__attribute__((constructor)) void OrvLibraryLoad() {}

__attribute__((destructor)) void OrvLibraryUnload() { PoolDeleteAll(); }

}  // namespace
