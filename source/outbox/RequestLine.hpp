// A request that names its own channel, as one line of a batch carries it:
//   {"channel": "mail", "key": "K", "title": "...", "body": "...", ...the channel's fields}
// "channel" picks the channel, "key" is the idempotency key, "body" is the message text
// (the channel's "message" field; a web request's "post"), "title" a mail's subject.
#pragma once

#include <string>

#include "source/outbox/OutboxWorker.hpp"

// Splits line into *request (channel, the channel's JSON object, key). False with the
// reason in *error.
bool ParseRequestLine(const std::string& line, OutboxRequest* request, std::string* error);
