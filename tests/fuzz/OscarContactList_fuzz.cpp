// Fuzz target: the server-stored contact list (SNAC 13,06).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "source/notify/im/oscar/FlapPacket.hpp"
#include "source/notify/im/oscar/OscarBuddies.hpp"

// Parses one frame as a contact list and traps if a failed parse still returns names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFlapPacket frame;
  if (!frame.assign(data, size)) return 0;
  std::vector<std::string> buddies;
  int r = oscar::ParseContactList(frame, &buddies);
  size_t total = 0;
  // Each name counts 10 bytes beyond its text: two 5-byte names need 30 input bytes.
  for (const std::string& b : buddies) total += b.size() + 10;
  if ((r != 0 && !buddies.empty()) || total > size) __builtin_trap();
  return 0;
}
