// The process-wide table of held-back IM accounts.
#include "source/notify/im/BlockedAccounts.hpp"

#include <map>
#include <mutex>
#include <utility>

#include "source/util/net/Deadline.hpp"

namespace im {
namespace {

std::mutex g_lock;
using HoldTable = std::map<std::pair<int, std::string>, Deadline>;

// (kind, account) -> when its hold ends.
HoldTable& Table() {
  static auto* table = new HoldTable;  // outlives every sender
  return *table;
}

// The entry's hold, or null when there is none (an expired one is dropped).
const Deadline* Hold(int kind, const std::string& account) {
  auto& table = Table();
  auto entry = table.find({kind, account});
  if (entry == table.end()) return nullptr;
  if (!entry->second.Expired()) return &entry->second;
  table.erase(entry);
  return nullptr;
}

}  // namespace

void BlockAccount(int kind, const std::string& account, int holdMs) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (holdMs > 0) Table()[{kind, account}] = Deadline::In(holdMs);
}

bool IsAccountBlocked(int kind, const std::string& account) {
  std::lock_guard<std::mutex> hold(g_lock);
  return Hold(kind, account) != nullptr;
}

int BlockedForMs(int kind, const std::string& account) {
  std::lock_guard<std::mutex> hold(g_lock);
  const Deadline* until = Hold(kind, account);
  return until != nullptr ? until->LeftMs() : 0;
}

void ClearBlockedAccounts() {
  std::lock_guard<std::mutex> hold(g_lock);
  Table().clear();
}

}  // namespace im
