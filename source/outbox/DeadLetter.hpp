// A destination's dead_letter (a config key: a destination's name or URL) is told once of
// each of its items that goes dead: a notification queued in the same store, titled with
// the item and its destination, the last error as its body. The notice itself carries no
// dead_letter, so a notice that goes dead tells no one.
#pragma once

#include <string>

#include "source/outbox/OutboxStore.hpp"

// Queues the notice of dead (an item as it goes dead) when its request names a
// dead_letter, a name looked up in configFile ("" the default destinations file); its
// id in *notice (0: none named). An ORV_OUTBOX_* code with the reason in *error.
int QueueDeadLetter(COutboxStore& store, const OutboxItem& dead, const std::string& configFile, long long now,
                    long long* notice, std::string* error);
