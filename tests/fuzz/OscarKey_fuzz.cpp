// Fuzz target: the AIM key answer of the login server.
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/notify/im/oscar/FlapPacket.hpp"
#include "source/notify/im/oscar/OscarLogin.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFlapPacket frame;
  if (!frame.assign(data, size)) return 0;
  std::string key;
  if (oscar::ParseKeyAnswer(frame, &key) == 0 && key.size() + 18 > size) __builtin_trap();
  return 0;
}
