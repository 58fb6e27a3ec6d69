// The print module through CDynamicLibrary: found from ORVNOTIFY_MODULE_DIR or from
// this library's own path (dladdr), opened on the first print call.
#include "source/platform/PrintModule.hpp"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "source/platform/DynamicLibrary.hpp"
#include "source/platform/ModuleFile.hpp"
#include "source/platform/PrintBackend.hpp"

namespace {

std::mutex g_lock;
// A plain pointer, not a unique_ptr: a static with a destructor may be destroyed before
// the library's unload sequence runs (the order of exit-time destructors across
// translation units is not fixed), which would then free it a second time. Only
// UnloadPrintBackend, in that sequence, closes and deletes it.
CDynamicLibrary* g_module = nullptr;
const PrintBackend* g_backend = nullptr;

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

std::string PrintModulePath() {
  const char* dir = std::getenv("ORVNOTIFY_MODULE_DIR");
  std::string base = (dir != nullptr && *dir != '\0') ? std::string(dir) : DirectoryOf(OwnModulePath()) + "/orvnotify";
  return base + "/" + kPrintModuleFile;
}

const PrintBackend* LoadPrintBackend(std::string* tried, std::string* reason) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_backend != nullptr) return g_backend;
  const std::string path = PrintModulePath();
  *tried = path;
  auto module = std::make_unique<CDynamicLibrary>();
  // Kept mapped after the close at unload: pango registers GObject types from its own
  // code, and GObject (never unloaded) cannot forget them, so pango must outlive the
  // handle. A host that never prints maps none of it.
  if (!module->Open(path.c_str(), true)) {
    *reason = module->LastError();
    return nullptr;
  }
  auto entry = reinterpret_cast<PrintBackendEntry>(module->Symbol(kPrintBackendEntry));
  const PrintBackend* backend = entry != nullptr ? entry(ORVNOTIFY_VERSION_FULL) : nullptr;
  if (backend == nullptr) {
    *reason = entry == nullptr ? std::string("no entry ") + kPrintBackendEntry
                               : std::string("the module is not of version ") + ORVNOTIFY_VERSION_FULL;
    return nullptr;
  }
  g_module = module.release();
  g_backend = backend;
  return g_backend;
}

void UnloadPrintBackend() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_backend = nullptr;
  delete g_module;
  g_module = nullptr;
}
