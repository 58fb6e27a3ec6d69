// The process-wide table of held-back IM accounts.
#include "source/notify/im/BlockedAccounts.hpp"

#include <map>
#include <mutex>
#include <utility>

#include "source/notify/im/IMClock.hpp"

namespace im {
namespace {

std::mutex g_lock;
// (kind, account) -> when the server refused it.
std::map<std::pair<int, std::string>, int64_t>& Table() {
  static auto* table = new std::map<std::pair<int, std::string>, int64_t>;  // outlives every sender
  return *table;
}

}  // namespace

void BlockAccount(int kind, const std::string& account) {
  std::lock_guard<std::mutex> hold(g_lock);
  Table()[{kind, account}] = NowMs();
}

bool IsAccountBlocked(int kind, const std::string& account) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto& table = Table();
  auto entry = table.find({kind, account});
  if (entry == table.end()) return false;
  if (NowMs() - entry->second < kBlockMs) return true;
  table.erase(entry);
  return false;
}

void ClearBlockedAccounts() {
  std::lock_guard<std::mutex> hold(g_lock);
  Table().clear();
}

}  // namespace im
