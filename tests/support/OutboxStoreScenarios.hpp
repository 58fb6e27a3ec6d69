// Scenarios that every outbox store backend must pass, run by each backend's test on a
// fresh, empty store: claims in order per destination, leases that run out taken over
// and noted, retry and purge, and workers that never hold one item twice.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "source/outbox/OutboxStore.hpp"

namespace orvtest {

void ClaimsTheOldestDueItemOfEachDestinationInTurn(COutboxStore& store);
void ALeaseThatRanOutIsTakenOverAndNoted(COutboxStore& store);
void RetryAndPurge(COutboxStore& store);
// A batch is stored whole; a known key queues nothing and answers the first id, also
// within one batch and after a purge forgets it.
void KeysAndBatches(COutboxStore& store);
// Cancel, retry of all the dead but the cancelled, a renewed lease not taken over, and
// the counts of items and attempts.
void CancelRetryDeadRenewAndCount(COutboxStore& store);
// A destination's spacing after its last delivery holds back its next item, one added
// after the queue emptied and a retry alike, and no other destination's.
void ASpacingHoldsBackTheDestinationsNextItem(COutboxStore& store);
// Workers running over the store at location deliver one item with a rate to a loopback
// sink; a second submitted as soon as the first arrived starts no earlier than the
// spacing after it.
void AnItemAddedAfterTheQueueEmptiedIsSpaced(const std::string& location);
// workers threads, each with its own store from open(), over items items.
void WorkersNeverHoldOneItemTwice(const std::function<std::unique_ptr<COutboxStore>()>& open, int workers, int items);

}  // namespace orvtest
