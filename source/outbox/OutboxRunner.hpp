// Several workers over one store, each on its own thread with its own connection: the
// store's claim keeps one destination's items in submit order (an item waits while an
// older one of its destination is delivering), so the threads deliver to different
// destinations in parallel. One lease keeper renews the leases of all of them.
#pragma once

#include <functional>
#include <string>

#include "source/outbox/OutboxStore.hpp"

struct OutboxRunSettings {
  int concurrency = 8;
  bool once = false;                                  // end when nothing is due
  std::function<bool()> stop;                         // true: take no further item
  std::function<void(const OutboxItem&)> onAttempt;   // called one at a time
  long long leaseMs = 10 * 60 * 1000;
  long long idlePollMs = 1000;                        // how often an idle worker looks again
  std::string configFile;                             // where dead_letter names are looked up ("" default)
};

// Runs the workers until settings.stop() (or, with once, until nothing is due and no
// worker is busy). *attempts the number of attempts. 0 or the first ORV_OUTBOX_* failure.
int RunOutboxWorkers(const std::string& location, const OutboxRunSettings& settings, long long* attempts);
