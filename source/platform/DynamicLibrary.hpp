// Run-time loading of shared libraries (dlopen, dlsym) and the path of the running
// executable. The only file that includes dlfcn.h. One object per loaded library; not
// shared between threads while it opens or closes.
#pragma once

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

// Full path of the running executable; "" and the errno value in *error on failure.
std::string GetExecutablePath(int* error);
