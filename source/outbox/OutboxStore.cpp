// Where the outbox lives, which backend a location names, and the history lines both
// backends write.
#include "source/outbox/OutboxStore.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "orvnotify/orvnotify_outbox.h"

namespace {

// Creates each missing directory of path's parent (mode 0700: the items name hosts and
// recipients). False with the reason when one cannot be made.
bool MakeParentDirectories(const std::string& path, std::string* error) {
  // The search starts at 1 to skip the root slash, and the part after the last slash is never
  // made: "/var/lib/a.db" tries "/var", then "/var/lib". A bare file name makes nothing.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    // EEXIST counts as success, so existing directories pass, as does one that another process
    // makes at the same moment.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "cannot create " + dir;
      return false;
    }
  }
  return true;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string DefaultOutboxLocation() {
  const char* chosen = std::getenv("ORVNOTIFY_OUTBOX");
  if (chosen != nullptr && chosen[0] != 0) return chosen;
  if (::geteuid() == 0) return "/var/lib/orvnotify/outbox.db";
  // XDG Base Directory: state data belongs under $XDG_STATE_HOME, by default ~/.local/state.
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is ignored, as the specification asks, and the home directory
  // decides instead.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/orvnotify/outbox.db";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] != 0 ? home : "/tmp") + "/.local/state/orvnotify/outbox.db";
}

int OpenOutboxStore(const std::string& location, std::unique_ptr<COutboxStore>* store, std::string* error) {
  const std::string where = location.empty() ? DefaultOutboxLocation() : location;
  if (StartsWith(where, "postgresql://") || StartsWith(where, "postgres://"))
    return OpenPostgresOutboxStore(where, store, error);
  if (!MakeParentDirectories(where, error)) return ORV_OUTBOX_STORE_OPEN;
  return OpenSqliteOutboxStore(where, store, error);
}

int COutboxStore::Add(OutboxItem* item) {
  // The item is added as a copy, so a failed AddAll leaves the caller's item as it was.
  std::vector<OutboxItem> items{*item};
  const int code = AddAll(&items);
  if (code == 0) *item = items[0];
  return code;
}

int COutboxStore::Listen() { return ORV_OUTBOX_NOT_FOUND; }

int COutboxStore::WaitForNotice(int, bool* noticed) {
  *noticed = false;
  return ORV_OUTBOX_NOT_FOUND;
}

const char* CancelledText() { return "cancelled"; }

void CountState(const std::string& state, long long n, OutboxCounts* counts) {
  // Adds rather than assigns, so counts must start at zero; an unknown state is counted nowhere.
  if (state == "queued") counts->queued += n;
  if (state == "delivering") counts->delivering += n;
  if (state == "done") counts->done += n;
  if (state == "dead") counts->dead += n;
}

int DurationBucket(long long microseconds) {
  const long long bounds[] = ORV_OUTBOX_DURATION_BOUNDS_MS;
  int bucket = 0;
  for (long long bound : bounds) {
    // Bounds are milliseconds and inclusive: a bound of 5 takes 5000 microseconds, while 5001
    // moves on. Past the last bound the result is the number of bounds, one extra bucket.
    if (microseconds <= bound * 1000) return bucket;
    ++bucket;
  }
  return bucket;
}

const char* AttemptResult(const std::string& state) {
  return state == "done" ? "done" : state == "dead" ? "dead" : "retry";
}

std::string OutboxTimeText(long long ms) {
  // 1250 splits into second 1 and ".250".
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

std::string LeaseHistoryLine(const OutboxItem& picked, long long now, const std::string& owner) {
  std::string line = OutboxTimeText(now) + " ";
  // picked must still hold the state and owner from before the new lease, so Claim builds this
  // line before it overwrites them.
  if (picked.state == "delivering")
    line += "redelivered: the attempt by " + picked.leaseOwner + " did not finish; ";
  // The attempt now starting is not yet in attempts: an item with 2 gets "attempt 3".
  return line + "attempt " + std::to_string(picked.attempts + 1) + " by " + owner + "\n";
}
