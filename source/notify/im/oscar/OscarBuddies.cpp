// OSCAR contact lists and screen-name comparison.
#include "source/notify/im/oscar/OscarBuddies.hpp"

#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/oscar/FlapPacket.hpp"

using wire::WireReader;

namespace oscar {
namespace {

enum : uint16_t { kFamilySsi = 0x13, kSubtypeList = 0x06, kItemBuddy = 0 };

// The name without spaces, in lower case.
std::string Normal(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == ' ') continue;
    // Only A to Z are folded, independent of the locale; other bytes compare as they are. "Big
    // Bob" and "bigbob" therefore match.
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

}  // namespace

int ParseContactList(const CFlapPacket& frame, std::vector<std::string>* buddies) {
  buddies->clear();
  // A different frame is no error: it gives an empty list and 0.
  if (!frame.isSnac(kFamilySsi, kSubtypeList)) return 0;
  WireReader r = frame.readerAt(CFlapPacket::kHeaderLength + CFlapPacket::kSnacLength);
  r.U8();  // SSI version
  uint16_t count = r.BE16();
  // The Ok() test ends the loop when count promises more items than the data holds.
  for (uint16_t i = 0; i < count && r.Ok(); ++i) {
    WireReader name = r.PrefixedBE16();
    r.BE16();  // group id
    r.BE16();  // item id
    uint16_t type = r.BE16();
    // Read for its length alone, so that the next item starts at the right byte.
    r.PrefixedBE16();  // additional data
    if (r.Ok() && type == kItemBuddy) buddies->push_back(name.String(name.Remaining()));
  }
  if (!r.Ok()) {
    // Names read before the break are dropped too, so a partial list is never used.
    buddies->clear();
    return ORV_IM_IO_FAILED;
  }
  return 0;
}

bool SameScreenName(const std::string& a, const std::string& b) { return Normal(a) == Normal(b); }

}  // namespace oscar
