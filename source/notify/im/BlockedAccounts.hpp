// Accounts that an IM server refused for connecting too often, held back for 30 minutes
// so that a retry does not extend the server's ban. Process-wide, because every C-export
// call makes and destroys its own sender; keyed by network kind and account. Any thread
// may call; one lock guards the table. Each hold ends at a Deadline (the monotonic clock:
// a step of the wall clock never frees an account early).
#pragma once

#include <cstdint>
#include <string>

namespace im {

constexpr int64_t kBlockMs = 1800 * 1000;

// Records (kind, account) as refused now, held back for holdMs (tests shorten it).
void BlockAccount(int kind, const std::string& account, int holdMs = static_cast<int>(kBlockMs));
// True while the hold of (kind, account) lasts; an expired entry is dropped.
bool IsAccountBlocked(int kind, const std::string& account);
// Milliseconds the hold of (kind, account) still lasts; 0 when it is not held back.
int BlockedForMs(int kind, const std::string& account);
// For tests: forgets every entry.
void ClearBlockedAccounts();

}  // namespace im
