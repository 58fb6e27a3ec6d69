// A request as one line of a batch carries it: the form ORVNotifySendJSON takes,
//   {"dest": URL-or-name, "title": "...", "body": "...", "key": "K", ...keys}
//   {"channel": "mail", "key": "K", "body": "...", ...the channel's keys}
// "key" is the idempotency key; "title" goes where the channel takes one (a mail's subject).
#pragma once

#include <string>

#include "source/outbox/OutboxWorker.hpp"

// Splits line into *request (channel, the request's JSON object, key). False with the
// reason in *error.
bool ParseRequestLine(const std::string& line, OutboxRequest* request, std::string* error);
