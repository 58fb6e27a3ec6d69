// The packet dump of the messenger-service trace: a direction line, a rule, the bytes
// as "0x%02X " ten to a line, and the rule again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace netbios {

std::string FormatPacketDump(bool sent, const uint8_t* data, size_t length);

// Traces the dump at level 3 under label as "Buffer Dumpout (file, line) -->>"; builds
// nothing when the trace level is lower.
void TracePacketDump(const char* label, bool sent, const uint8_t* data, size_t length,
                     const char* file, int line);

}  // namespace netbios
