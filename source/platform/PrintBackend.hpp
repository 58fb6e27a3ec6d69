// The print backend: what the library asks of the print module (modules/print), which
// holds everything that needs cairo, pango and CUPS. The module is built from the same
// tree as the library and exports one C function, kPrintBackendEntry, that hands out
// this table when the library's version matches its own; the objects cross the boundary
// as C++ objects because both sides share one compiler and one libstdc++.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "source/platform/PrintSurface.hpp"

struct PrintBackend {
  // Names of the queues; false when the spooler cannot be asked.
  bool (*listQueues)(std::vector<std::string>* names);
  // The drawing surface of a queue, or null when there is no such queue.
  std::unique_ptr<PrintSurface> (*openSurface)(const std::string& printerName);
};

// const PrintBackend* ENTRY(const char* libraryVersion): null when the versions differ.
using PrintBackendEntry = const PrintBackend* (*)(const char* libraryVersion);
constexpr const char* kPrintBackendEntry = "OrvPrintBackend";
// The module's file name, in the module directory.
constexpr const char* kPrintModuleFile = "orvnotify-print.so";
