// orvnotify outbox cancel ID...: queued items go dead as cancelled and are not tried again
// (unless retried by their id). An item being delivered cannot be cancelled.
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

int RunCancel(Invocation& call) {
  const std::vector<std::string>& operands = call.Options().Operands();
  if (operands.empty()) throw UsageError("give the IDs of the items to cancel");
  std::vector<long long> ids;
  for (const std::string& operand : operands) {
    unsigned long id = 0;
    if (!ParseUnsigned(operand.c_str(), 0x7FFFFFFFFFFFFFFFul, &id) || id == 0)
      throw UsageError("'" + operand + "' is not an item number");
    ids.push_back(static_cast<long long>(id));
  }
  int first = ORV_OK;
  for (long long id : ids) {
    const int rc = ORVOutboxCancel(nullptr, id);
    if (rc == ORV_OUTBOX_NOT_FOUND) call.Note("item " + std::to_string(id) + " is not queued (no such item, or in delivery or ended)");
    else if (rc == ORV_OK && !call.Json()) std::printf("%lld cancelled\n", id);
    if (first == ORV_OK) first = rc;
    // A store that fails fails for the others too.
    if (rc != ORV_OK && rc != ORV_OUTBOX_NOT_FOUND) break;
  }
  return call.Finish(first);
}

const Command kCancel{"outbox cancel",
                      "cancel queued items",
                      "ID...",
                      "Each queued item goes dead as cancelled: it is not tried again, not even by\n"
                      "'outbox retry --dead' (only 'outbox retry ID' brings it back). An item that\n"
                      "is being delivered cannot be cancelled.\n",
                      {},
                      0,
                      RunCancel};
const OutboxSubcommandRegistration kRegistration(kCancel);

}  // namespace

}  // namespace cli
