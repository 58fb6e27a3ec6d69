// Limits and fixed values of the SNMP trap senders (v1 and v2c).
#pragma once

#include <cstddef>
#include <cstdint>

namespace snmp {

constexpr int kMaxSentences = 50;           // text bindings in one v1 trap
constexpr size_t kMaxSentenceChars = 2500;  // a text handed in is cut to this
constexpr size_t kMaxMessageBytes = 8192;   // an encoded v1 trap stays below this
constexpr size_t kCommunityCapacity = 300;  // 299 characters and the terminator
constexpr size_t kMaxJoinedOidChars = 255;  // enterprise "." suffix of a v2c trap
constexpr unsigned short kTrapPort = 162;
constexpr size_t kMaxDatagramBytes = 65507;  // the largest UDP payload over IPv4
// Encoded bytes a new text binding adds beyond its text: SEQUENCE and OCTET STRING
// headers with long lengths and the name; the first one also grows the outer lengths.
constexpr size_t kFirstSentenceOverhead = 25;
constexpr size_t kSentenceOverhead = 19;

// The destination UDP port of traps: 162, or ORVNOTIFY_SNMP_TRAP_PORT when set (a
// receiver without the privilege for port 162 listens elsewhere); 0 when that variable
// is set to something that is not a port 1..65535, and the send then fails.
unsigned short TrapPort();

// Hundredths of a second since system start, from a 32-bit millisecond tick count.
uint32_t UpTimeCounter();

}  // namespace snmp
