// The one id every attempt of a queued item carries, so a receiver that drops repeats
// (a webhook's id, a Matrix transaction id, a mail's Message-ID) sees a retry as the
// same notification.
#pragma once

#include <string>

#include "source/outbox/OutboxStore.hpp"

// The Message-ID the item was stored with (mail), else "msg_" and 32 hex digits made
// from what names the item in its store: its id, its creation time and its destination.
// The same for every attempt of the item, whichever worker makes it.
std::string NotificationIdOf(const OutboxItem& item);
