// Loads the print module on first use and unloads it at library unload. The module is
// ORVNOTIFY_MODULE_DIR/orvnotify-print.so when that variable is set, else the file of
// that name in the directory "orvnotify" beside the library's own file (the installed
// layout: LIBDIR/liborvnotify.so.1 and LIBDIR/orvnotify/orvnotify-print.so). Thread-safe.
#pragma once

#include <string>

struct PrintBackend;

// The backend, loading the module when it is not loaded yet; null when it cannot be
// loaded, with the path tried and the loader's reason in *tried and *reason.
const PrintBackend* LoadPrintBackend(std::string* tried, std::string* reason);
// Lets the module go; the next LoadPrintBackend loads it again.
void UnloadPrintBackend();
// Where the module is looked for.
std::string PrintModulePath();
