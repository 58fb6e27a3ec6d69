// Bindings written as snmptrap takes them: OID TYPE VALUE, with the type letters
//   i INTEGER (-2147483648..2147483647)   u Gauge32/Unsigned32   c Counter32
//   t TimeTicks (u, c, t: 0..4294967295)  a IpAddress (dotted IPv4)
//   o OBJECT IDENTIFIER (dotted)          s OCTET STRING (the text as given)
//   x OCTET STRING from hex pairs ("0a1B", "0A 1B")
//   d OCTET STRING from decimal bytes ("10 27", "10.27"), each 0..255
//   b BITS (RFC 2578 section 7.1.4): bit numbers ("0 3 9", "0,3,9"), bit 0 the top
//     bit of the first octet; the octet string as long as its highest bit needs
//   n NULL (the value is ignored)
// Pure functions; safe on any thread.
#pragma once

#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SnmpPduCodec.hpp"

namespace snmp {

// ORV_OK with *out filled, or ORV_SNMP_BAD_VAR_OID, ORV_SNMP_BAD_VAR_TYPE or
// ORV_SNMP_BAD_VAR_VALUE.
int ParseVarBind(const ORV_SnmpVarBind& text, VarBind* out);
// Every binding of a list in order; the first failure's code.
int ParseVarBinds(const ORV_SnmpVarBind* vars, size_t count, std::vector<VarBind>* out);

}  // namespace snmp
