// The system's millisecond tick count: milliseconds since boot, as an unsigned 32-bit
// value that wraps after about 49.7 days.
#pragma once

#include <cstdint>

uint32_t TickCountMs();
