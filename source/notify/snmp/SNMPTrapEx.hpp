// The SNMPv2c trap sender: one trap per call through the WinSNMP-shaped layer, with
// sysUpTime.0, snmpTrapOID.0 = enterprise.suffix (RFC 3416 section 4.2.6) and one
// binding per line of text. Safe on any thread; nothing is kept between calls.
#pragma once

// 0 or an ORV_SNMP_EX_* step code; every argument must be given. Out of memory throws.
int SendTrapV2(const char* destination, const char* enterprise, const char* suffix, const char* community,
               const char* text);
