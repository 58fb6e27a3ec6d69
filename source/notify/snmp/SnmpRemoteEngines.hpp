// What discovery (RFC 3414 section 4) learned of the authoritative engines that receive
// v3 informs: engine ID, boots and time, per destination, with the local moment the time
// was learned so that the engine's time can be estimated later. Process-wide; safe on
// any thread.
#pragma once

#include <cstdint>
#include <string>

namespace snmpv3 {

struct RemoteEngine {
  std::string id;
  uint32_t boots = 0, time = 0;
  int64_t learnedMs = 0;
  // The engine's time now, by the local clock since it was learned.
  uint32_t TimeNow(int64_t nowMs) const { return time + static_cast<uint32_t>((nowMs - learnedMs) / 1000); }
};

bool FindRemoteEngine(const std::string& destination, RemoteEngine* out);
void RememberRemoteEngine(const std::string& destination, const RemoteEngine& engine);
void ForgetRemoteEngine(const std::string& destination);

}  // namespace snmpv3
