// orvnotify outbox: hand notifications to the durable outbox and run its worker.
//   outbox add CHANNEL [the channel's options] [--ttl S] [--key K]   prints the item's id
//   outbox add [-t TITLE] [-b BODY] [--config FILE] DEST...  one item per destination
//   outbox add --batch FILE|-   (CommandOutboxBatch.cpp)
//   outbox list [--state S] [--json]
//   outbox purge --dead|--done [--older-than D]
//   run, retry, cancel, serve: CommandOutbox*.cpp, registered through OutboxGroup.hpp
// The store is --store URL, else ORVNOTIFY_OUTBOX, else the per-user default
// (orvnotify_outbox.h).
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "Cli.hpp"
#include "Command.hpp"
#include "Invocation.hpp"
#include "Json.hpp"
#include "OutboxGroup.hpp"
#include "OutboxItemView.hpp"
#include "RequestOptions.hpp"
#include "RequestRun.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// --- add ---------------------------------------------------------------------------

// outbox add [-t TITLE] [-b BODY] [--config FILE] DEST...: one item per destination.
int RunAddDestinations(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  // Checked before the body is read, so a forgotten DEST fails at once instead of waiting on
  // standard input.
  if (args.Operands().empty()) throw cli::UsageError("DEST (a URL or a configured name) is missing");
  // The test is whether -b was given, not whether it has text: -b "" queues an empty body and
  // leaves standard input alone. The body is read once and shared by all destinations.
  const std::string body = args.Has("body") ? args.Get("body") : call.Message("-");
  const std::string config = args.Get("config");
  // Every destination is checked before the first is queued: all or none.
  std::vector<nlohmann::json> requests;
  for (const std::string& dest : args.Operands()) {
    nlohmann::json request = {{"dest", dest}, {"title", args.Get("title")}, {"body", body}};
    if (args.Has("ttl")) request["ttl"] = args.Number("ttl", 0, 0, 30UL * 24 * 3600);
    char* checked = nullptr;
    // Resolving serves here only as a check: its answer supplies the wording of a refusal, and the
    // request that gets queued is the unresolved one built above.
    const int rc = ORVNotifyRequestResolve(cli::RequestText(request).c_str(), config.c_str(), ORV_REQUEST_FOR_OUTBOX, &checked);
    // The last argument turns parse exceptions off, so malformed text gives a discarded value
    // instead of a throw that would skip the free below. A null answer is read as an empty object.
    const nlohmann::json answer = nlohmann::json::parse(checked != nullptr ? checked : "{}", nullptr, false);
    ORVNotifyFreeText(checked);
    if (rc != ORV_OK) throw cli::UsageError(cli::RefusedDestination(dest, rc, answer));
    requests.push_back(request);
  }
  int rc = ORV_OK;
  // Stops at the first failure and keeps its code. If the second of three destinations fails to
  // queue, the first stays queued, the third is not tried, and the exit status is the second's.
  for (const nlohmann::json& request : requests)
    if (rc == ORV_OK) rc = cli::QueueRequest(request, config, call.Json());
  return rc == ORV_OK ? cli::kExitOk : cli::ExitStatusFor(rc);
}

// outbox add CHANNEL ...: the channel's own command, reading exactly its options, whose
// request goes to the outbox instead of the channel.
int AddChannel(const cli::Command& channel, int argc, char** argv) {
  // Both objects are static because command.name points into name's buffer and has to stay valid
  // for as long as the command may be used. The assignment from channel starts from a fresh copy
  // each time, so the ttl option is added once and the registered command is left unchanged.
  static cli::Command command;
  static std::string name;
  name = std::string("outbox add ") + channel.name;
  command = channel;
  command.name = name.c_str();
  command.options.push_back({"ttl", 0, "S", "give up after S seconds (default 86400)"});
  // --ttl is read here, before the channel's own parse, which takes it as an option.
  long long ttl = -1;
  // Index 0 is the channel name. The bound i + 1 < argc guarantees a value to read, so a trailing
  // --ttl is left to the channel's own parse. With several --ttl pairs the last one counts, and
  // ttl stays -1 when there is none.
  for (int i = 1; i + 1 < argc; ++i) {
    unsigned long value = 0;
    if (std::strcmp(argv[i], "--ttl") == 0) {
      if (!cli::ParseUnsigned(argv[i + 1], 30UL * 24 * 3600, &value)) {
        std::fprintf(stderr, "orvnotify: %s: --ttl takes 0..2592000\n", name.c_str());
        return cli::kExitUsage;
      }
      ttl = static_cast<long long>(value);
    }
  }
  // Has to be set before Dispatch, because the channel's handler consults queue mode while it
  // builds its request. RequestQueued is how a queued request leaves that handler: it unwinds to
  // the catch below carrying the exit status. Queue mode is switched off on that path as well as
  // on a normal return.
  cli::SetQueueMode(true, ttl);
  try {
    const int status = cli::Dispatch(command, argc, argv);
    cli::SetQueueMode(false);
    return status;
  } catch (const cli::RequestQueued& queued) {
    cli::SetQueueMode(false);
    return queued.status;
  }
}

int Add(int argc, char** argv) {
  // --key KEY may come before or after CHANNEL.
  cli::SetQueueKey(cli::TakeOption("key", &argc, argv));
  // Comparing seven characters accepts --batch=FILE as well as --batch FILE. The arguments are
  // passed on unshifted, so the batch command parses the option itself.
  if (argc >= 2 && std::strncmp(argv[1], "--batch", 7) == 0) {
    if (!cli::QueueKey().empty()) throw cli::UsageError("--batch takes its keys from the lines (\"key\")");
    return cli::RunOutboxBatch(argc, argv);
  }
  // Only a lone help flag is answered here. In "outbox add mail --help" the flag travels on to the
  // channel's command, which has its own options to show.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "Usage: orvnotify outbox add [-t TITLE] [-b BODY] [--config FILE] [--ttl S] [--key KEY] DEST...\n"
        "       orvnotify outbox add CHANNEL [the options of 'orvnotify CHANNEL'] [--ttl S] [--key KEY]\n"
        "       orvnotify outbox add --batch FILE|-\n"
        "DEST is a destination URL or the name of a configured destination (orvnotify send\n"
        "--help); CHANNEL is any channel command (mail, web, trap, trap2, trap3, inform,\n"
        "popup, page, print, event, im) with exactly its options. Secrets only by file or\n"
        "environment variable: the outbox keeps none. Prints each item's id. A second add\n"
        "with the same --key queues nothing and prints the first item's id.\n");
    return cli::kExitOk;
  }
  // A channel name is tried before a destination name, so a configured destination called "mail"
  // is taken as the channel when it comes first. The commands send and demo are left out, so those
  // two words are treated as destinations.
  if (argc >= 2)
    for (const cli::Command* c : cli::Commands())
      if (std::strcmp(c->name, argv[1]) == 0 && std::strcmp(c->name, "send") != 0 && std::strcmp(c->name, "demo") != 0)
        return AddChannel(*c, argc - 1, argv + 1);
  static const cli::Command kDestinations{
      "outbox add", "", "[-t TITLE] [-b BODY] [--config FILE] DEST...",
      "Keeps one notification per DEST (a destination URL or a configured name) in the\n"
      "outbox; the body is read from standard input when -b is absent.\n",
      {{"title", 't', "TITLE", "the title (the subject of a mail)"},
       {"body", 'b', "BODY", "the body (default: standard input)"},
       {"config", 0, "FILE", "the destinations file (default $XDG_CONFIG_HOME/orvnotify/destinations.toml)"},
       {"ttl", 0, "S", "give up after S seconds (default 86400)"}},
      0,
      RunAddDestinations};
  if (argc < 2) {
    std::fprintf(stderr, "Usage: orvnotify outbox add CHANNEL [options] | DEST... | --batch FILE\n");
    return cli::kExitUsage;
  }
  return cli::Dispatch(kDestinations, argc, argv);
}

// --- list --------------------------------------------------------------------------

struct ListState {
  bool json = false;
  // Cleared after the first item, so that the comma goes before each later object and none trails
  // at the end of the array.
  bool first = true;
};

// Called by ORVOutboxList with the ListState that RunList passed as context. Each item is printed
// as it arrives and nothing is collected, so the comma logic has to rely on the state kept between
// calls.
int PrintItem(void* context, const ORV_OutboxItem* item) {
  auto* state = static_cast<ListState*>(context);
  const cli::ShownRequest shown = cli::ShowRequest(item->channel, item->payload);
  if (state->json) {
    cli::JsonObject o;
    o.Add("id", item->id);
    o.Add("created", cli::OutboxTime(item->created));
    o.Add("channel", item->channel);
    o.Add("destination", item->destination);
    o.Add("state", item->state);
    o.Add("attempts", item->attempts);
    o.Add("next_attempt", cli::OutboxTime(item->nextAttempt));
    o.Add("expires", cli::OutboxTime(item->expires));
    o.Add("last_code", item->lastCode);
    o.Add("last_text", item->lastText);
    o.Add("history", item->history);
    o.Add("dest", shown.url);
    o.Add("title", shown.title);
    o.AddValue("request", shown.request);
    std::printf("%s%s", state->first ? "" : ",\n", o.Text().c_str());
  } else {
    // The request's URL is shown when there is one, else the item's stored destination. The two
    // spaces before the last result appear only when that text is not empty, which avoids trailing
    // blanks.
    std::printf("%-6lld %-10s %3d  %-6s %-32s %s%s%s\n", item->id, item->state, item->attempts, item->channel,
                shown.url.empty() ? item->destination : shown.url.c_str(), shown.title.c_str(),
                item->lastText[0] != '\0' ? "  " : "", item->lastText);
  }
  state->first = false;
  return 0;
}

int RunList(cli::Invocation& call) {
  if (!call.Options().Operands().empty()) throw cli::UsageError("list takes no operands");
  const std::string state = call.Options().Get("state");
  if (!state.empty() && state != "queued" && state != "delivering" && state != "done" && state != "dead")
    throw cli::UsageError("--state takes queued, delivering, done or dead");
  ListState list;
  list.json = call.Json();
  // The opening bracket goes out before the store is asked, so an empty outbox, or a failure
  // before the first item, still prints a complete array: [].
  if (list.json) std::printf("[");
  // The null store means the one from the environment or the default, which is how a --store
  // option taken in RunOutbox takes effect. A null state lists items in every state.
  const int rc = ORVOutboxList(nullptr, state.empty() ? nullptr : state.c_str(), PrintItem, &list);
  if (list.json) {
    std::printf("]\n");
    std::fflush(stdout);
    // The array is the output; a failure still gets its line on standard error.
    if (rc != ORV_OK) std::fprintf(stderr, "orvnotify: outbox list: %d %s\n", rc, ORVNotifyResultText(rc));
    return rc == ORV_OK ? cli::kExitOk : cli::ExitStatusFor(rc);
  }
  return call.Finish(rc);
}

const cli::Command kList{"outbox list",
                         "list the outbox's items",
                         "[--state queued|delivering|done|dead] [--json]",
                         "One line per item: id, state, attempts, channel, destination and the last\n"
                         "result; --json prints an array of objects with the whole history.\n",
                         {{"state", 0, "S", "only the items in state S"}},
                         0,
                         RunList};

// --- purge -------------------------------------------------------------------------

// "90", "90s", "30m", "12h", "7d" in seconds.
long long Duration(const std::string& text) {
  // Calling back() on an empty string is undefined, so this test has to come before the switch.
  if (text.empty()) throw cli::UsageError("--older-than takes a duration such as 7d, 12h, 30m or 90s");
  long long unit = 1;
  std::string digits = text;
  // A known suffix sets the unit and is cut off: "7d" leaves "7" with unit 86400, which gives
  // 604800. Any other last character stays in digits, so "90" is read as plain seconds.
  switch (text.back()) {
    case 's': unit = 1; digits.pop_back(); break;
    case 'm': unit = 60; digits.pop_back(); break;
    case 'h': unit = 3600; digits.pop_back(); break;
    case 'd': unit = 86400; digits.pop_back(); break;
    default: break;
  }
  unsigned long value = 0;
  // The limit applies to the number before it is multiplied. Even 3153600000 with unit d comes to
  // about 2.7e14, far below what a long long holds. Zero is refused, so "0d" is an error.
  if (!cli::ParseUnsigned(digits.c_str(), 100UL * 365 * 86400, &value) || value == 0)
    throw cli::UsageError("--older-than takes a duration such as 7d, 12h, 30m or 90s");
  return static_cast<long long>(value) * unit;
}

int RunPurge(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  if (!args.Operands().empty()) throw cli::UsageError("purge takes no operands");
  // The two flags being equal means both or neither was given. Requiring exactly one keeps a bare
  // "purge" from choosing by itself what to delete.
  if (args.Has("dead") == args.Has("done")) throw cli::UsageError("give one of --dead and --done");
  // Duration does not return 0, so 0 here can only mean that --older-than was absent and age does
  // not matter.
  const long long older = args.Has("older-than") ? Duration(args.Get("older-than")) : 0;
  int removed = 0;
  const int rc = ORVOutboxPurge(nullptr, args.Has("dead") ? "dead" : "done", older, &removed);
  if (rc == ORV_OK && !call.Json()) std::printf("%d removed\n", removed);
  call.Extras().Add("removed", removed);
  return call.Finish(rc);
}

const cli::Command kPurge{"outbox purge",
                          "remove finished items",
                          "--dead|--done [--older-than D]",
                          "Removes the dead (or done) items, only those that ended more than D ago\n"
                          "with --older-than (7d, 12h, 30m, 90s).\n",
                          {{"dead", 0, nullptr, "the dead items"},
                           {"done", 0, nullptr, "the delivered items"},
                           {"older-than", 0, "D", "only items that ended more than D ago"}},
                          0,
                          RunPurge};

// --- the group ---------------------------------------------------------------------

void PrintOutboxHelp() {
  std::printf(
      "Usage: orvnotify outbox [--store URL] add [-t TITLE] [-b BODY] [--config FILE] [--key KEY] DEST...\n"
      "       orvnotify outbox add CHANNEL [options] [--key KEY]\n"
      "       orvnotify outbox add --batch FILE|-\n"
      "       orvnotify outbox run [--concurrency N] [--once] [--config FILE]\n"
      "       orvnotify outbox list [--state S] [--json]\n"
      "       orvnotify outbox retry ID | --dead\n"
      "       orvnotify outbox cancel ID...\n"
      "       orvnotify outbox purge --dead|--done [--older-than D]\n"
      "       orvnotify outbox serve [--listen ADDR:PORT] [--token-file FILE]\n\n"
      "A durable outbox: 'add' keeps a notification (secrets only as a file path or an\n"
      "environment variable name), 'run' delivers it, retrying what can succeed later\n"
      "(back-off from 30 s to 1 h, 24 h to live) until it is done or dead. The store is\n"
      "--store URL, else ORVNOTIFY_OUTBOX (a SQLite file or a postgresql:// URI), else\n"
      "$XDG_STATE_HOME/orvnotify/outbox.db (root: /var/lib/orvnotify/outbox.db).\n"
      "A destination's config entry may carry rate = \"N/s\" (at most N deliveries a\n"
      "second to it), dead_letter = NAME (told once when an item goes dead; run looks\n"
      "NAME up in its --config file) and ttl = S (orvnotify send --help).\n"
      "'orvnotify outbox SUBCOMMAND --help' tells more.\n");
}

// Declared ahead because RunOutbox, which wraps it, is defined first.
int RunGroup(int argc, char** argv);

int RunOutbox(int argc, char** argv) {
  try {
    // --store, anywhere on the line, stands in for ORVNOTIFY_OUTBOX in every subcommand.
    const std::string store = cli::TakeOption("store", &argc, argv);
    // This must happen before RunGroup, since the subcommands pass a null store and leave the
    // choice to the environment. The last argument replaces a value already set; without --store
    // the variable keeps what it had.
    if (!store.empty()) ::setenv("ORVNOTIFY_OUTBOX", store.c_str(), 1);
    return RunGroup(argc, argv);
  } catch (const cli::UsageError& e) {
    std::fprintf(stderr, "orvnotify: outbox: %s\nTry 'orvnotify outbox --help'.\n", e.what());
    return cli::kExitUsage;
  }
}

int RunGroup(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintOutboxHelp();
    return argc < 2 ? cli::kExitUsage : cli::kExitOk;
  }
  const std::string sub = argv[1];
  // add is routed by hand because it has three forms and picks among them itself, while the other
  // subcommands are each a single Command found by name below.
  if (sub == "add") return Add(argc - 1, argv + 1);
  // Built on each call rather than as a static, so the subcommands that other files register
  // during start-up are already there.
  std::vector<const cli::Command*> subcommands = {&kList, &kPurge};
  for (const cli::Command* c : cli::OutboxSubcommands()) subcommands.push_back(c);
  // Command names carry the group as a prefix: skipping the 7 characters of "outbox " turns
  // "outbox purge" into "purge". A subcommand registered without that prefix would not be matched
  // properly.
  for (const cli::Command* c : subcommands)
    if (sub == c->name + std::strlen("outbox ")) return cli::Dispatch(*c, argc - 1, argv + 1);
  std::fprintf(stderr, "orvnotify: outbox: unknown subcommand '%s'\nTry 'orvnotify outbox --help'.\n", sub.c_str());
  return cli::kExitUsage;
}

const cli::CommandGroup kOutbox{"outbox", "keep notifications until they are delivered (add, run, list, ...)",
                                RunOutbox};
// Registers the group during static initialisation. It must stay below kOutbox, because objects in
// one file are initialised in the order they are defined.
const cli::GroupRegistration kRegistration(kOutbox);

}  // namespace
