// Shared pieces of the command-line front end: numbers as the options write them.
#pragma once

#include "ExitStatus.hpp"

namespace cli {

// A decimal (or 0x hex) number from 0 to max; false for anything else (signs, spaces,
// trailing text, overflow).
bool ParseUnsigned(const char* text, unsigned long max, unsigned long* value);

}  // namespace cli
