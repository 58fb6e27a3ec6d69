// The account's server-stored contact list (SSI), and how OSCAR compares screen names:
//
//   SNAC (13,06) | version (1) | item count (2) | items ... |
//   item         | name (2 + n) | group id (2) | item id (2) | type (2) | data (2 + n) |
//
// Items of type 0 are buddies. Screen names are equal when they are equal after
// ignoring ASCII case and spaces ("John Doe" is "johndoe").
#pragma once

#include <string>
#include <vector>

class CFlapPacket;

namespace oscar {

// The buddies of a contact-list answer (none for another frame). 0, or ORV_IM_IO_FAILED
// when the count or an item reaches past the frame.
int ParseContactList(const CFlapPacket& frame, std::vector<std::string>* buddies);
bool SameScreenName(const std::string& a, const std::string& b);

}  // namespace oscar
