// orvnotify outbox run [--concurrency N] [--once] [--config FILE]: the outbox's worker in
// the foreground.
// One line per attempt on standard output (item, destination, attempt, result and, for
// a retry, when it comes next); -v adds the protocol dialogue. SIGTERM or SIGINT: no
// further item is taken; the ones in hand end within their own time-outs.
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "Command.hpp"
#include "Invocation.hpp"
#include "OutboxGroup.hpp"
#include "orvnotify/orvnotify.h"
#include "orvnotify/orvnotify_send.h"

namespace cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

int StopAsked(void*) { return g_stop != 0; }

// "item 7 mail:127.0.0.1:25:a@b attempt 2: retry at 2027-01-02T10:00:00Z: TEXT"
int ShowAttempt(void* context, const ORV_OutboxItem* item) {
  const auto* call = static_cast<const Invocation*>(context);
  if (call->Quiet()) return 0;
  const std::string state = item->state;
  std::string line = "item " + std::to_string(item->id) + " " + item->destination + " attempt " +
                     std::to_string(item->attempts) + ": ";
  if (state == "queued") line += "retry at " + OutboxTime(item->nextAttempt);
  else line += state;
  if (state != "done" && item->lastText[0] != '\0') line += std::string(": ") + item->lastText;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return 0;
}

int RunRun(Invocation& call) {
  if (!call.Options().Operands().empty()) throw UsageError("run takes no operands");
  ORV_OutboxRunOptions options{};
  options.concurrency = call.Options().Has("concurrency")
                            ? static_cast<int>(call.Options().Number("concurrency", 8, 1, 256))
                            : 8;
  options.once = call.Options().Has("once") ? 1 : 0;
  options.stop = StopAsked;
  options.onAttempt = ShowAttempt;
  options.context = &call;
  // The file that dead_letter names are looked up in: a file that cannot be read or is
  // broken is refused now, not when an item goes dead.
  const std::string config = call.Options().Get("config");
  if (call.Options().Has("config")) {
    char* text = nullptr;
    const int rc = ORVNotifyConfigDestinations(config.c_str(), nullptr, &text);
    const nlohmann::json answer = nlohmann::json::parse(text != nullptr ? text : "{}", nullptr, false);
    ORVNotifyFreeText(text);
    if (rc != ORV_OK)
      throw UsageError(answer.is_object() ? answer.value("error", std::string(ORVNotifyResultText(rc))) : config);
    options.config = config.c_str();
  }
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGINT, OnStopSignal);
  long long attempts = 0;
  const int rc = ORVOutboxRun(nullptr, &options, &attempts);
  call.Extras().Add("attempts", attempts);
  return call.Finish(rc);
}

const Command kRun{"outbox run",
                   "deliver the outbox's due items",
                   "[--concurrency N] [--once] [--config FILE]",
                   "Delivers due items in the foreground until SIGTERM or SIGINT (the items in\n"
                   "hand are finished first, each within its own time-out); --once stops when\n"
                   "nothing is due. Up to N items (default 8) go out at the same time, to\n"
                   "different destinations; one destination's items go out one after the other,\n"
                   "in the order they were added. A destination's rate spaces its deliveries;\n"
                   "the dead_letter destination of an item that goes dead is looked up in\n"
                   "FILE. One line per attempt on standard output; -v shows the dialogue as\n"
                   "well.\n",
                   {{"once", 0, nullptr, "one pass over the due items, then stop"},
                    {"concurrency", 0, "N", "deliveries at the same time (1 to 256, default 8)"},
                    {"config", 0, "FILE", "the destinations file (default $XDG_CONFIG_HOME/orvnotify/destinations.toml)"}},
                   0,
                   RunRun};
const OutboxSubcommandRegistration kRegistration(kRun);

}  // namespace

}  // namespace cli
