// The SNMPv2c trap sender: one trap per call with sysUpTime.0, snmpTrapOID.0 =
// enterprise.suffix (RFC 3416 section 4.2.6) and one binding per line of text, through
// the SNMP codec and peer. Safe on any thread; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>

// 0 or an ORV_SNMP_EX_* step code; every argument must be given. Out of memory throws.
int SendTrapV2(const char* destination, const char* enterprise, const char* suffix, const char* community,
               const char* text);
// The message SendTrapV2 sends, with upTime as sysUpTime.0; "" when enterprise.suffix is
// not a valid OID.
std::string EncodeTrapV2(const char* enterprise, const char* suffix, const char* community, const char* text,
                         uint32_t upTime);
