// Run-time loading of shared libraries (dlopen, dlsym) and the path of the running
// executable. The only file that includes dlfcn.h. One object per loaded library; not
// shared between threads while it opens or closes.
#pragma once

#include <mutex>
#include <string>

class CDynamicLibrary {
 public:
  CDynamicLibrary() = default;
  ~CDynamicLibrary() { Close(); }
  CDynamicLibrary(const CDynamicLibrary&) = delete;
  CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

  // A name without "/" is looked up on the system's library search path. keepMapped
  // leaves the code and data in memory after Close (for libraries whose caches would
  // otherwise be lost when they are unmapped).
  bool Open(const char* path, bool keepMapped = false);
  // True when nothing was open or the library was released.
  bool Close();
  bool IsOpen() const { return m_handle != nullptr; }
  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;
  // The real path of the loaded file ("" if unknown), e.g. ".../libicuuc.so.72.1".
  std::string ResolvedPath() const;
  // The loader's message for the last failure of this object.
  const std::string& LastError() const { return m_error; }

 private:
  void* m_handle = nullptr;
  std::string m_error;
};

// Looks up name in library as a function of type F; false with "LIBRARY has no NAME" in
// *error when it is missing.
template <class F>
bool BindFunction(const CDynamicLibrary& library, const char* libraryName, const char* name, F* function,
                  std::string* error) {
  *function = reinterpret_cast<F>(library.Symbol(name));
  if (*function == nullptr) *error = std::string(libraryName) + " has no " + name;
  return *function != nullptr;
}

// A table of functions (Api) from a library opened once per process and kept mapped
// until the process ends. Get's bindAll(bind, api) fills the table through
// bind(name, &api->function); a library that lacks one counts as missing. Thread-safe.
template <class Api>
class CLoadedApi {
 public:
  template <class BindAll>
  const Api* Get(const char* file, BindAll&& bindAll, std::string* error) {
    std::call_once(m_once, [&] {
      if (!m_library.Open(file, true)) {
        m_error = m_library.LastError();
        return;
      }
      const auto bind = [this, file](const char* name, auto* function) {
        return BindFunction(m_library, file, name, function, &m_error);
      };
      m_ok = bindAll(bind, &m_api);
    });
    if (m_ok) return &m_api;
    if (error != nullptr) *error = m_error;
    return nullptr;
  }

 private:
  std::once_flag m_once;
  CDynamicLibrary m_library;
  Api m_api{};
  bool m_ok = false;
  std::string m_error;
};

// Full path of the running executable; "" and the errno value in *error on failure.
std::string GetExecutablePath(int* error);
