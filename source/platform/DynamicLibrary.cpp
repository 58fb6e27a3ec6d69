// dlopen-based library loading and /proc/self/exe for the executable's path.
#include "source/platform/DynamicLibrary.hpp"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

// Whatever was open is closed first, so one object holds at most one library. RTLD_NOW makes
// unresolved functions fail here and not at their first call.
bool CDynamicLibrary::Open(const char* path, bool keepMapped) {
  Close();
  if (path == nullptr || path[0] == 0) {
    m_error = "no library name";
    return false;
  }
  // Local binding: the symbols serve only this object's lookups.
  m_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL | (keepMapped ? RTLD_NODELETE : 0));
  if (m_handle == nullptr) {
    // dlerror clears its message once read, so it is called a single time and the result kept.
    const char* message = dlerror();
    m_error = message != nullptr ? message : "dlopen failed";
    return false;
  }
  m_error.clear();
  return true;
}

bool CDynamicLibrary::Close() {
  if (m_handle == nullptr) return true;
  const int rc = dlclose(m_handle);
  // Cleared even when dlclose failed, so that the handle is never closed twice.
  m_handle = nullptr;
  if (rc != 0) {
    const char* message = dlerror();
    m_error = message != nullptr ? message : "dlclose failed";
    return false;
  }
  return true;
}

void* CDynamicLibrary::Symbol(const char* name) const {
  if (m_handle == nullptr || name == nullptr) return nullptr;
  return dlsym(m_handle, name);
}

std::string CDynamicLibrary::ResolvedPath() const {
  if (m_handle == nullptr) return "";
  struct link_map* map = nullptr;
  if (dlinfo(m_handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return "";
  char resolved[PATH_MAX];
  // If the path cannot be resolved, the loader's own name for the file is returned.
  if (realpath(map->l_name, resolved) == nullptr) return map->l_name;
  return resolved;
}

std::string GetExecutablePath(int* error) {
  char path[PATH_MAX];
  // readlink writes no terminating zero; the byte held back here takes it below.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    if (error != nullptr) *error = errno;
    return "";
  }
  path[length] = 0;
  if (error != nullptr) *error = 0;
  return path;
}
