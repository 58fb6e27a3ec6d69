// Scenarios that every outbox store backend must pass, run by each backend's test on a
// fresh, empty store: claims in order per destination, leases that run out taken over
// and noted, retry and purge, and workers that never hold one item twice.
#pragma once

#include <functional>
#include <memory>

#include "source/outbox/OutboxStore.hpp"

namespace orvtest {

void ClaimsTheOldestDueItemOfEachDestinationInTurn(COutboxStore& store);
void ALeaseThatRanOutIsTakenOverAndNoted(COutboxStore& store);
void RetryAndPurge(COutboxStore& store);
// workers threads, each with its own store from open(), over items items.
void WorkersNeverHoldOneItemTwice(const std::function<std::unique_ptr<COutboxStore>()>& open, int workers, int items);

}  // namespace orvtest
