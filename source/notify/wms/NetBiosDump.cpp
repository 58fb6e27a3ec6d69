// Packet dumps for the trace log.
#include "source/notify/wms/NetBiosDump.hpp"

#include <cstdio>

#include "frame/DebugTrace.hpp"

namespace netbios {

namespace {
const char kRule[] = "-------------------------------------------------\n";
}

std::string FormatPacketDump(bool sent, const uint8_t* data, size_t length) {
  std::string out = sent ? "Send >>>>\n" : "Receive <<<\n";
  out += kRule;
  // Each byte takes five characters and each full ten a line break: 20 bytes need 100 + 2. The
  // rules are counted with their terminating zeros, which leaves slack.
  out.reserve(out.size() + length * 5 + length / 10 + 2 * sizeof kRule);
  char hex[8];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "0x%02X ", data[i]);
    out += hex;
    if ((i + 1) % 10 == 0) out += '\n';
  }
  // The loop has already ended a full line. 25 bytes break after 10 and 20, and the last five need
  // this one.
  if (length % 10 != 0) out += '\n';
  out += kRule;
  return out;
}

void TracePacketDump(const char* label, bool sent, const uint8_t* data, size_t length,
                     const char* file, int line) {
  if (DebugTraceLevel() < ORV_TRACE_INFO || data == nullptr) return;
  std::string dump = FormatPacketDump(sent, data, length);
  DebugTrace(ORV_TRACE_INFO, label, "Buffer Dumpout (%s, %d) -->>\n%s", file, line, dump.c_str());
}

}  // namespace netbios
