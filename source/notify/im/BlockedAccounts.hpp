// Accounts that an IM server refused for connecting too often, held back for 30 minutes
// so that a retry does not extend the server's ban. Process-wide, because every C-export
// call makes and destroys its own sender; keyed by network kind and account. Any thread
// may call; one lock guards the table. Times come from the monotonic IM clock.
#pragma once

#include <cstdint>
#include <string>

namespace im {

constexpr int64_t kBlockMs = 1800 * 1000;

// Records (kind, account) as refused now.
void BlockAccount(int kind, const std::string& account);
// True while (kind, account) was refused less than 30 minutes ago; an expired entry is
// dropped.
bool IsAccountBlocked(int kind, const std::string& account);
// For tests: forgets every entry.
void ClearBlockedAccounts();

}  // namespace im
