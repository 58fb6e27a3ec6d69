// This library's own SNMP engine, authoritative for the SNMPv3 traps it sends (RFC 3414
// section 3.1.1): snmpEngineID, snmpEngineBoots and snmpEngineTime.
//
// The engine ID (RFC 3411 SnmpEngineID, 5 to 32 bytes) is ORVNOTIFY_SNMP_ENGINE_ID as hex
// when that is set; otherwise the one stored in the registry under
// SOFTWARE\ORVNotify\SNMP, value EngineID, made on first use as 80 00 17 2B 05 and eight
// random bytes (enterprise 5931, format 5: octets assigned by the enterprise) and kept.
// The boots belong to the engine ID: SOFTWARE\ORVNotify\SNMP\Engines\<ID in hex>, values
// Boots, BootId and Origin. All processes of one host are one engine (RFC 3414 3.1.1):
// the first start after the host booted raises the boots by one and keeps the moment
// (on the host's boot clock) as the origin of snmpEngineTime; every later process of the
// same boot takes the same boots and origin, so a receiver sees one engine whose time
// only grows. Made, read and raised under a host-wide file lock.
//
// The engine starts once per process, on first use; afterwards it is read-only and safe
// on any thread.
#pragma once

#include <cstdint>
#include <string>

namespace snmpv3 {

struct LocalEngine {
  bool ok = false;
  int error = 0;  // when not ok: ORV_SNMP_BAD_ENGINE_ID, ORV_SNMP_ZERO_ENGINE_ID, ...
  std::string id;
  uint32_t boots = 0;
  // Seconds since the boots were raised (snmpEngineTime).
  uint32_t Time() const;
  long long originMs = 0;  // on the host's boot clock (HostUpTimeMs)
};

// The process's engine, started on the first call.
const LocalEngine& TheLocalEngine();

// Parses hex text ("80001f8880..." or with a leading 0x) as an engine ID of 5 to 32
// bytes. False for anything else. (An all-zero ID parses; the engine refuses it.)
bool ParseEngineId(const char* text, std::string* id);
std::string EngineIdHex(const std::string& id);

// Starts an engine from the setting and the registry as TheLocalEngine does (for tests).
LocalEngine StartLocalEngine();

}  // namespace snmpv3
