// PrintBackendFor: LoadPrintBackend with its failure traced.
#include "source/notify/print/PrintBackendUse.hpp"

#include <string>

#include "frame/DebugTrace.hpp"
#include "source/platform/PrintModule.hpp"

// Asks LoadPrintBackend for the backend on each call and hands a null straight back, after tracing
// the attempted path and reason under the caller's label.
const PrintBackend* PrintBackendFor(const char* label) {
  std::string tried, reason;
  const PrintBackend* backend = LoadPrintBackend(&tried, &reason);
  if (backend == nullptr)
    DebugTrace(ORV_TRACE_ERROR, label, "printing support is not installed: cannot load %s (%s)\n", tried.c_str(),
               reason.c_str());
  return backend;
}
