// orvnotify outbox retry ID | --dead: an item (or every dead one) due now.
#include <cstdio>
#include <string>
#include <vector>

#include "Cli.hpp"
#include "Command.hpp"
#include "Invocation.hpp"
#include "OutboxGroup.hpp"
#include "orvnotify/orvnotify.h"

namespace cli {

namespace {

// Makes outbox items due again, either one by its number or all the dead ones that were not
// cancelled. RunRetry settles which form was asked for before it touches the store, and Finish
// turns the library's result into the exit status. The static registration at the end is what
// makes the subcommand known to the outbox group.
int RunRetry(Invocation& call) {
  const std::vector<std::string>& operands = call.Options().Operands();
  if (call.Options().Has("dead")) {
    if (!operands.empty()) throw UsageError("give an ID or --dead, not both");
    int retried = 0;
    const int rc = ORVOutboxRetryDead(nullptr, &retried);
    if (rc == ORV_OK && !call.Json()) std::printf("%d retried\n", retried);
    call.Extras().Add("retried", retried);
    return call.Finish(rc);
  }
  if (operands.size() != 1) throw UsageError("one item ID is expected");
  unsigned long id = 0;
  // The limit is the largest signed 64-bit value, so the cast below cannot turn a huge number
  // negative. Zero is refused as an item number.
  if (!ParseUnsigned(operands[0].c_str(), 0x7FFFFFFFFFFFFFFFul, &id) || id == 0)
    throw UsageError("ID is an item number");
  return call.Finish(ORVOutboxRetry(nullptr, static_cast<long long>(id)));
}

const Command kRetry{"outbox retry",
                     "make an item, or all dead items, due now",
                     "ID | --dead",
                     "A queued item is due at once; a dead one is queued again with a fresh\n"
                     "time to live. --dead does so for every dead item but the cancelled ones.\n",
                     {{"dead", 0, nullptr, "every dead item that was not cancelled"}},
                     0,
                     RunRetry};
const OutboxSubcommandRegistration kRegistration(kRetry);

}  // namespace

}  // namespace cli
