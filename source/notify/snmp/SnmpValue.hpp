// The BER of a binding's value (RFC 2578 section 7.1, RFC 3416 ObjectSyntax), for every
// message that carries bindings:
//   INTEGER      02 len two's complement, fewest bytes     (number as int32)
//   Counter32    41 len  positive INTEGER, 1 to 5 bytes     (number)
//   Gauge32      42 len  the same
//   TimeTicks    43 len  the same
//   IpAddress    40 04 four bytes in network order          (bytes)
//   OCTET STRING 04 len bytes;  OBJECT IDENTIFIER 06 len arcs;  NULL 05 00
// Pure functions; safe on any thread.
#pragma once

#include <cstddef>

#include "source/notify/snmp/SnmpPduCodec.hpp"
#include "source/util/wire/BerWriter.hpp"

namespace snmp {

// Bytes of the whole value (tag, length and content).
size_t ValueSize(const Value& value);
void WriteValue(ber::Writer* w, const Value& value);

}  // namespace snmp
