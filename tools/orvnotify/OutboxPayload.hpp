// The notification of "orvnotify outbox add CHANNEL [options]" as the outbox keeps it: a
// JSON object whose field names are the channel's option names. Secrets stay outside:
// --password-file is kept as the path, and an environment variable by its name.
#pragma once

#include <string>

#include "Command.hpp"
#include "Invocation.hpp"

namespace cli {

// The options an outbox item takes beside its channel's own.
std::vector<Option> OutboxAddOptions();

// The JSON object for the channel's options and operands in call. UsageError for
// operands the channel does not take.
std::string OutboxPayload(const Command& channel, Invocation& call);

}  // namespace cli
