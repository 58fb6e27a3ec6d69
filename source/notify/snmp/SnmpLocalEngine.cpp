/*
 * Builds the engine identity that TheLocalEngine hands out: an ID from the environment or the
 * registry, a boot count stored under that ID, and a clock counted from the start. The ID must be
 * settled before the boots are read, since its hex form names their key. A failed registry write
 * is only traced: the engine still starts, but the next start cannot build on the lost value.
 */
#include "source/notify/snmp/SnmpLocalEngine.hpp"

#include <openssl/rand.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "frame/DebugTrace.hpp"
#include "source/platform/Registry.hpp"

namespace snmpv3 {

namespace {

const char kEngineKey[] = "SOFTWARE\\ORVNotify\\SNMP";
const char kEnginesKey[] = "SOFTWARE\\ORVNotify\\SNMP\\Engines\\";
// RFC 3411: the enterprise number with the top bit set, then the format octet.
const unsigned char kIdPrefix[] = {0x80, 0x00, 0x17, 0x2B, 0x05};
constexpr size_t kRandomIdBytes = 8;
constexpr uint32_t kMaxBoots = 2147483647;  // RFC 3414 section 2.2.2: it stays there

// A steady clock, so that setting the wall clock cannot move the engine time backwards. Only
// differences between two readings in one process mean something.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The stored engine ID, or a new one stored for the next start.
bool StoredEngineId(std::string* id) {
  CRegistry key(kEngineKey);
  char text[2 * 32 + 1];
  // Stored text that does not parse counts as absent and is replaced by a new ID.
  if (key.ReadString("EngineID", text, sizeof text) && ParseEngineId(text, id)) return true;
  unsigned char random[kRandomIdBytes];
  if (RAND_bytes(random, sizeof random) != 1) return false;
  id->assign(reinterpret_cast<const char*>(kIdPrefix), sizeof kIdPrefix);
  id->append(reinterpret_cast<const char*>(random), sizeof random);
  if (!key.WriteString("EngineID", EngineIdHex(*id).c_str()))
    DebugTrace(ORV_TRACE_WARN, "snmpv3::LocalEngine", "Cannot store the engine ID under %s\n",
               CRegistry::RootDirectory().c_str());
  return true;
}

uint32_t NextBoots(const std::string& id) {
  CRegistry key((kEnginesKey + EngineIdHex(id)).c_str());
  uint32_t boots = 0;
  // An ID without a stored count starts at 1. At kMaxBoots the count is written back unchanged
  // instead of wrapping to 0.
  if (!key.ReadDword("Boots", &boots)) boots = 0;
  if (boots < kMaxBoots) ++boots;
  if (!key.WriteDword("Boots", boots))
    DebugTrace(ORV_TRACE_WARN, "snmpv3::LocalEngine", "Cannot store the engine boots under %s\n",
               CRegistry::RootDirectory().c_str());
  return boots;
}

}  // namespace

uint32_t LocalEngine::Time() const { return static_cast<uint32_t>((NowMs() - startMs) / 1000); }

bool ParseEngineId(const char* text, std::string* id) {
  if (text == nullptr) return false;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  size_t n = std::strlen(text);
  if (n % 2 != 0 || n < 10 || n > 64) return false;
  // Bytes are gathered aside, so a bad digit leaves the caller's ID untouched. The pair "2B" gives
  // 2 << 4 | 11, which is 43.
  std::string bytes;
  for (size_t i = 0; i < n; i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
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

// Each call raises the stored boots by one; a process that needs a steady count goes through
// TheLocalEngine.
LocalEngine StartLocalEngine() {
  LocalEngine engine;
  engine.startMs = NowMs();
  const char* setting = std::getenv("ORVNOTIFY_SNMP_ENGINE_ID");
  if (setting != nullptr && *setting != '\0') {
    // A malformed setting ends the start here, without falling back to the stored ID and before
    // any boots are counted.
    engine.ok = ParseEngineId(setting, &engine.id);
    if (!engine.ok) {
      DebugTrace(ORV_TRACE_ERROR, "snmpv3::LocalEngine", "ORVNOTIFY_SNMP_ENGINE_ID is not 5 to 32 bytes of hex\n");
      return engine;
    }
  } else {
    engine.ok = StoredEngineId(&engine.id);
    if (!engine.ok) return engine;
  }
  engine.boots = NextBoots(engine.id);
  DebugTrace(ORV_TRACE_INFO, "snmpv3::LocalEngine", "engine %s, boots %u\n", EngineIdHex(engine.id).c_str(),
             engine.boots);
  return engine;
}

const LocalEngine& TheLocalEngine() {
  static const LocalEngine engine = StartLocalEngine();
  return engine;
}

}  // namespace snmpv3
