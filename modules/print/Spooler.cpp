// Spooler: chooses the back end (CUPS, or a directory of PDF files).
#include "modules/print/Spooler.hpp"

#include <cstdlib>

namespace spooler {

namespace {
// Read at every use, so a host can switch it while it runs.
const char* Directory() {
  const char* dir = std::getenv("ORVNOTIFY_PRINT_DIRECTORY");
  return (dir && *dir) ? dir : nullptr;
}
}  // namespace

bool ListQueues(std::vector<std::string>* names) {
  if (const char* dir = Directory()) return ListDirectoryQueues(dir, names);
  return ListCupsQueues(names);
}

std::unique_ptr<SpoolJob> OpenQueue(const std::string& name) {
  if (const char* dir = Directory()) return OpenDirectoryQueue(dir, name);
  return OpenCupsQueue(name);
}

}  // namespace spooler
