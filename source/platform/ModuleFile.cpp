// OwnModulePath through dladdr(3) on one of our own functions.
#include "source/platform/ModuleFile.hpp"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace {
std::string RealPath(const char* path) {
  char resolved[PATH_MAX];
  return ::realpath(path, resolved) ? std::string(resolved) : std::string();
}
}  // namespace

std::string OwnModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&OwnModulePath), &info) == 0) return "";
  // For code inside the program itself the loader may give argv[0] or nothing.
  std::string name = info.dli_fname ? info.dli_fname : "";
  if (name.find('/') == std::string::npos) return RealPath("/proc/self/exe");
  // Kept as loaded (usually through the soname link), so that a registration survives
  // an update that replaces the versioned file.
  if (name[0] == '/') return name;
  std::string path = RealPath(name.c_str());
  return path.empty() ? RealPath("/proc/self/exe") : path;
}
