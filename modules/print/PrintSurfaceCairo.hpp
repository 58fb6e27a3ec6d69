// The cairo and pango drawing surface of the print module, on a spooler queue.
#pragma once

#include <memory>
#include <string>

#include "source/platform/PrintSurface.hpp"

// The surface of a spooler queue, or null when the name is empty or the queue unknown.
std::unique_ptr<PrintSurface> OpenPrintSurface(const std::string& printerName);
