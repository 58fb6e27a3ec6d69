#include "source/notify/snmp/SnmpLocalEngine.hpp"

#include <openssl/rand.h>

#include <cstdlib>
#include <cstring>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/platform/HostLock.hpp"
#include "source/platform/Registry.hpp"
#include "source/util/text/PercentEncoding.hpp"

namespace snmpv3 {

namespace {

const char kEngineKey[] = "SOFTWARE\\ORVNotify\\SNMP";
const char kEnginesKey[] = "SOFTWARE\\ORVNotify\\SNMP\\Engines\\";
// RFC 3411: the enterprise number with the top bit set, then the format octet.
const unsigned char kIdPrefix[] = {0x80, 0x00, 0x17, 0x2B, 0x05};
constexpr size_t kRandomIdBytes = 8;
constexpr uint32_t kMaxBoots = 2147483647;  // RFC 3414 section 2.2.2: it stays there

// RFC 3411 SnmpEngineID: an ID of zeros only is not an engine's.
bool AllZero(const std::string& id) { return id.find_first_not_of('\0') == std::string::npos; }

// The stored engine ID, or a new one stored for the next start.
bool StoredEngineId(std::string* id) {
  CRegistry key(kEngineKey);
  char text[2 * 32 + 1];
  if (key.ReadString("EngineID", text, sizeof text) && ParseEngineId(text, id) && !AllZero(*id)) return true;
  unsigned char random[kRandomIdBytes];
  if (RAND_bytes(random, sizeof random) != 1) return false;
  id->assign(reinterpret_cast<const char*>(kIdPrefix), sizeof kIdPrefix);
  id->append(reinterpret_cast<const char*>(random), sizeof random);
  if (!key.WriteString("EngineID", EngineIdHex(*id).c_str()))
    DebugTrace(ORV_TRACE_WARN, "snmpv3::LocalEngine", "Cannot store the engine ID under %s\n",
               CRegistry::RootDirectory().c_str());
  return true;
}

// The engine's boots and the moment they were raised. Every process of one host boot
// is the one engine (RFC 3414 3.1.1): it takes the stored boots and time origin; the
// first start after a reboot raises the boots and sets the origin. Under the host lock,
// so that processes starting together agree.
void EngineBoots(const std::string& id, LocalEngine* engine) {
  CRegistry key((kEnginesKey + EngineIdHex(id)).c_str());
  const std::string bootId = HostBootId();
  const long long now = HostUpTimeMs();
  uint32_t boots = 0;
  char storedBoot[64] = "", storedOrigin[32] = "";
  if (!key.ReadDword("Boots", &boots)) boots = 0;
  key.ReadString("BootId", storedBoot, sizeof storedBoot);
  key.ReadString("Origin", storedOrigin, sizeof storedOrigin);
  char* end = nullptr;
  const long long origin = std::strtoll(storedOrigin, &end, 10);
  if (boots > 0 && !bootId.empty() && bootId == storedBoot && end != storedOrigin && *end == '\0' && origin >= 0 &&
      origin <= now) {
    engine->boots = boots;
    engine->originMs = origin;
    return;
  }
  if (boots < kMaxBoots) ++boots;
  engine->boots = boots;
  engine->originMs = now;
  const std::string originText = std::to_string(now);
  if (!key.WriteDword("Boots", boots) || !key.WriteString("BootId", bootId.c_str()) ||
      !key.WriteString("Origin", originText.c_str()))
    DebugTrace(ORV_TRACE_WARN, "snmpv3::LocalEngine", "Cannot store the engine boots under %s\n",
               CRegistry::RootDirectory().c_str());
}

}  // namespace

uint32_t LocalEngine::Time() const { return static_cast<uint32_t>((HostUpTimeMs() - originMs) / 1000); }

bool ParseEngineId(const char* text, std::string* id) {
  if (text == nullptr) return false;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  size_t n = std::strlen(text);
  if (n % 2 != 0 || n < 10 || n > 64) return false;
  std::string bytes;
  for (size_t i = 0; i < n; i += 2) {
    int hi = HexDigitValue(text[i]), lo = HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi << 4 | lo);
  }
  *id = bytes;
  return true;
}

std::string EngineIdHex(const std::string& id) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : id) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

LocalEngine StartLocalEngine() {
  LocalEngine engine;
  const char* setting = std::getenv("ORVNOTIFY_SNMP_ENGINE_ID");
  // One engine ID per host, its boots raised once per host boot: read, made and raised
  // under one lock.
  CRegistry(kEngineKey).Create();  // the registry's directories, where the lock file lives
  CHostLock lock(CRegistry::RootDirectory() + "/.snmp-engine.lock");
  if (!lock.Held())
    DebugTrace(ORV_TRACE_WARN, "snmpv3::LocalEngine", "Cannot lock the engine state under %s\n",
               CRegistry::RootDirectory().c_str());
  if (setting != nullptr && *setting != '\0') {
    if (!ParseEngineId(setting, &engine.id)) {
      DebugTrace(ORV_TRACE_ERROR, "snmpv3::LocalEngine", "ORVNOTIFY_SNMP_ENGINE_ID is not 5 to 32 bytes of hex\n");
      engine.error = ORV_SNMP_BAD_ENGINE_ID;
      return engine;
    }
    if (AllZero(engine.id)) {
      DebugTrace(ORV_TRACE_ERROR, "snmpv3::LocalEngine", "ORVNOTIFY_SNMP_ENGINE_ID is all zeros\n");
      engine.error = ORV_SNMP_ZERO_ENGINE_ID;
      return engine;
    }
  } else if (!StoredEngineId(&engine.id)) {
    engine.error = ORV_SNMP_NO_MEMORY;  // no random bytes for a new ID
    return engine;
  }
  EngineBoots(engine.id, &engine);
  engine.ok = true;
  DebugTrace(ORV_TRACE_INFO, "snmpv3::LocalEngine", "engine %s, boots %u\n", EngineIdHex(engine.id).c_str(),
             engine.boots);
  return engine;
}

const LocalEngine& TheLocalEngine() {
  static const LocalEngine engine = StartLocalEngine();
  return engine;
}

}  // namespace snmpv3
