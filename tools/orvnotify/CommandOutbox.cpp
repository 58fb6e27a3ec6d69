// orvnotify outbox: hand notifications to the durable outbox and run its worker.
//   outbox add CHANNEL [the channel's options] [--ttl S] [--key K]   prints the item's id
//   outbox add --batch FILE|-   (CommandOutboxBatch.cpp)
//   outbox list [--state S] [--json]
//   outbox purge --dead|--done [--older-than D]
//   run, retry, cancel, serve: CommandOutbox*.cpp, registered through OutboxGroup.hpp
// The store is --store URL, else ORVNOTIFY_OUTBOX, else the per-user default
// (orvnotify_outbox.h).
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "Cli.hpp"
#include "Command.hpp"
#include "Invocation.hpp"
#include "Json.hpp"
#include "OutboxGroup.hpp"
#include "OutboxPayload.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// --- add ---------------------------------------------------------------------------

std::string g_addName;  // "outbox add CHANNEL", for the failure line
// Handlers receive nothing but the Invocation, so Add leaves the matched channel here and RunAdd
// reads it back. It is null until Add has found a name, so RunAdd must be reached through Add
// only.
const cli::Command* g_addChannel = nullptr;
// An empty string stands for "no key" and is still passed on as a valid C string, not as null.
std::string g_addKey;  // --key, taken out before the channel's options are read

// Dispatch calls this with the channel's options already parsed. It turns them into the stored
// payload, submits that as a batch of one and reports the new id.
int RunAdd(cli::Invocation& call) {
  const std::string payload = cli::OutboxPayload(*g_addChannel, call);
  long long id = 0;
  char error[512] = "";
  // The request only borrows the channel name and the buffers of payload and g_addKey, so these
  // must stay alive and unchanged until the submit call returns.
  const ORV_OutboxRequest request{g_addChannel->name, payload.c_str(), g_addKey.c_str()};
  // The null first argument names no store. A --store on the command line therefore reaches the
  // library through the environment variable that RunOutbox sets, and in no other way.
  const int rc = ORVOutboxSubmitBatch(nullptr, &request, 1, &id, nullptr, error, sizeof error);
  // A notification the channel would refuse is a usage error, with the reason.
  if (rc == ORV_OUTBOX_BAD_PAYLOAD || rc == ORV_OUTBOX_BAD_CHANNEL) throw cli::UsageError(error);
  // The buffer starts as an empty string, so a note is added only when the library wrote a reason
  // into it.
  if (rc != ORV_OK && error[0] != '\0') call.Note(error);
  // The bare id is for scripts that read standard output; with --json it would spoil the JSON,
  // which gets the id through Extras instead.
  if (rc == ORV_OK && !call.Json()) std::printf("%lld\n", id);
  // Added on success only, because after a failure id need not name an item.
  if (rc == ORV_OK) call.Extras().Add("id", id);
  return call.Finish(rc);
}

// argv[0] is "add" here and argv[1] the channel. TakeOption shrinks argc and argv, so "add mail
// --key k1 text" is handled from here on as "add mail text", and the channel's own option table
// never meets --key.
int Add(int argc, char** argv) {
  // --key KEY may come before or after CHANNEL.
  g_addKey = cli::TakeOption("key", &argc, argv);
  // Comparing just the seven characters of "--batch" lets both "--batch FILE" and "--batch=FILE"
  // through. It has to be the first word left after --key is taken out.
  if (argc >= 2 && std::strncmp(argv[1], "--batch", 7) == 0) {
    if (!g_addKey.empty()) throw cli::UsageError("--batch takes its keys from the lines (\"key\")");
    return cli::RunOutboxBatch(argc, argv);
  }
  // Any other leading option ends in the usage text too, so CHANNEL must stand before its options:
  // "add --ttl 60 mail" is not accepted, "add mail --ttl 60" is.
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "Usage: orvnotify outbox add CHANNEL [options] [--key KEY]\n"
                 "       orvnotify outbox add --batch FILE|-\n"
                 "CHANNEL is mail, web, im, trap, trap2, popup, page or event; its options are those of\n"
                 "'orvnotify CHANNEL --help', plus --ttl S, --password-env NAME and\n"
                 "--proxy-password-env NAME. Prints the item's id. A second add with the same\n"
                 "--key queues nothing and prints the first item's id.\n");
    // The text is the same in both cases, but only an explicit request for help counts as success.
    // The argc test comes first so that a bare "add" does not get as far as comparing argv[1].
    return argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) ? cli::kExitOk
                                                                                                 : cli::kExitUsage;
  }
  for (const cli::Command* c : cli::Commands()) {
    if (std::strcmp(c->name, argv[1]) != 0) continue;
    // Static, like g_addName, so that the command and the name it points to last as long as the
    // program and not just this loop pass. g_addName must be assigned before its c_str() is taken
    // and left alone afterwards.
    static cli::Command command;
    g_addName = std::string("outbox add ") + c->name;
    g_addChannel = c;
    // The channel's summary, usage, options and timeout are reused, but the handler is RunAdd, so
    // the same command line is queued and not sent.
    command = {g_addName.c_str(), c->summary, c->usage,
               "Keeps the notification in the outbox; 'orvnotify outbox run' delivers it.\n", c->options,
               c->defaultTimeout, RunAdd};
    // The outbox options go into this command's own copy of the table; the channel's registered
    // command keeps its options as they were.
    for (const cli::Option& option : cli::OutboxAddOptions()) command.options.push_back(option);
    // Dropping one word makes the channel name argv[0], the place where Dispatch is given the
    // command word elsewhere as well.
    return cli::Dispatch(command, argc - 1, argv + 1);
  }
  std::fprintf(stderr, "orvnotify: outbox add: unknown channel '%s'\n", argv[1]);
  return cli::kExitUsage;
}

// --- list --------------------------------------------------------------------------

struct ListState {
  // ListState travels through the listing call as an untyped context pointer, so PrintItem must be
  // given exactly this type.
  bool json = false;
  bool first = true;
};

// Callback for one item of ORVOutboxList. In JSON mode the separator goes before each item except
// the first, so no comma trails: two items give "{...},\n{...}", and RunList supplies the
// brackets.
int PrintItem(void* context, const ORV_OutboxItem* item) {
  auto* state = static_cast<ListState*>(context);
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
    std::printf("%s%s", state->first ? "" : ",\n", o.Text().c_str());
  } else {
    // The widths only pad. A longer id, channel or destination is printed whole and pushes the
    // later columns to the right.
    std::printf("%-6lld %-10s %3d  %-6s %-32s %s\n", item->id, item->state, item->attempts, item->channel,
                item->destination, item->lastText);
  }
  state->first = false;
  return 0;
}

int RunList(cli::Invocation& call) {
  if (!call.Options().Operands().empty()) throw cli::UsageError("list takes no operands");
  const std::string state = call.Options().Get("state");
  // An empty state means no filter and becomes a null pointer in the call below, so only a
  // non-empty value is checked against the known names.
  if (!state.empty() && state != "queued" && state != "delivering" && state != "done" && state != "dead")
    throw cli::UsageError("--state takes queued, delivering, done or dead");
  ListState list;
  list.json = call.Json();
  // The bracket is out before the store is read, so from here on the array has to be closed on
  // every path.
  if (list.json) std::printf("[");
  const int rc = ORVOutboxList(nullptr, state.empty() ? nullptr : state.c_str(), PrintItem, &list);
  if (list.json) {
    // Written whatever rc is, so a listing that fails part of the way still ends as a complete
    // array, and an empty one is "[]". The flush puts it out before the error line.
    std::printf("]\n");
    std::fflush(stdout);
    // The array is the output; a failure still gets its line on standard error.
    if (rc != ORV_OK) std::fprintf(stderr, "orvnotify: outbox list: %d %s\n", rc, ORVNotifyResultText(rc));
    return rc == ORV_OK ? cli::kExitOk : cli::ExitStatusFor(rc);
  }
  return call.Finish(rc);
}

// The fields go by position, in the order Add fills them: name, summary, usage, description,
// options, default timeout (0 here) and handler.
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
  // Checked first because back() on an empty string is undefined.
  if (text.empty()) throw cli::UsageError("--older-than takes a duration such as 7d, 12h, 30m or 90s");
  // A number without a letter counts as seconds. For "12h" the letter is cut off, leaving "12" and
  // a unit of 3600, so the result is 43200.
  long long unit = 1;
  std::string digits = text;
  switch (text.back()) {
    case 's': unit = 1; digits.pop_back(); break;
    case 'm': unit = 60; digits.pop_back(); break;
    case 'h': unit = 3600; digits.pop_back(); break;
    case 'd': unit = 86400; digits.pop_back(); break;
    default: break;
  }
  unsigned long value = 0;
  // The bound of 3153600000, a hundred years in seconds, applies to the number before the unit.
  // Even with 'd' the product stays near 2.7e14, far inside a long long. Zero is refused.
  if (!cli::ParseUnsigned(digits.c_str(), 100UL * 365 * 86400, &value) || value == 0)
    throw cli::UsageError("--older-than takes a duration such as 7d, 12h, 30m or 90s");
  return static_cast<long long>(value) * unit;
}

int RunPurge(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  if (!args.Operands().empty()) throw cli::UsageError("purge takes no operands");
  // Equal answers mean that both or neither were given, so one comparison covers the two mistakes.
  if (args.Has("dead") == args.Has("done")) throw cli::UsageError("give one of --dead and --done");
  // Duration refuses zero, so 0 reaches the library only when --older-than is absent.
  const long long older = args.Has("older-than") ? Duration(args.Get("older-than")) : 0;
  int removed = 0;
  const int rc = ORVOutboxPurge(nullptr, args.Has("dead") ? "dead" : "done", older, &removed);
  if (rc == ORV_OK && !call.Json()) std::printf("%d removed\n", removed);
  // Reported after a failure too; the count starts at 0, so it has a value in any case.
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
      "Usage: orvnotify outbox [--store URL] add CHANNEL [options] [--key KEY]\n"
      "       orvnotify outbox add --batch FILE|-\n"
      "       orvnotify outbox run [--concurrency N] [--once]\n"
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
      "'orvnotify outbox SUBCOMMAND --help' tells more.\n");
}

int RunGroup(int argc, char** argv);

// Entry point of the group. A UsageError that nothing deeper has caught, such as Add's refusal of
// --key together with --batch, ends here as one line on standard error and the usage status.
int RunOutbox(int argc, char** argv) {
  try {
    // --store, anywhere on the line, stands in for ORVNOTIFY_OUTBOX in every subcommand.
    const std::string store = cli::TakeOption("store", &argc, argv);
    // The last argument makes --store replace a value already in the environment. It must happen
    // before RunGroup, since the subcommands open the store from there; without --store the
    // environment is left as it is.
    if (!store.empty()) ::setenv("ORVNOTIFY_OUTBOX", store.c_str(), 1);
    return RunGroup(argc, argv);
  } catch (const cli::UsageError& e) {
    std::fprintf(stderr, "orvnotify: outbox: %s\nTry 'orvnotify outbox --help'.\n", e.what());
    return cli::kExitUsage;
  }
}

int RunGroup(int argc, char** argv) {
  // A bare "outbox" prints the same help as --help but returns the usage status, so a script
  // notices the missing subcommand.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintOutboxHelp();
    return argc < 2 ? cli::kExitUsage : cli::kExitOk;
  }
  const std::string sub = argv[1];
  // add cannot go through the table below: which options are valid depends on the channel, so Add
  // has to pick the channel before Dispatch can parse anything.
  if (sub == "add") return Add(argc - 1, argv + 1);
  std::vector<const cli::Command*> subcommands = {&kList, &kPurge};
  for (const cli::Command* c : cli::OutboxSubcommands()) subcommands.push_back(c);
  // Names are stored with the group in front, and the comparison skips those seven characters:
  // "outbox list" is matched as "list". Each command put in this list must therefore begin with
  // "outbox ".
  for (const cli::Command* c : subcommands)
    if (sub == c->name + std::strlen("outbox ")) return cli::Dispatch(*c, argc - 1, argv + 1);
  std::fprintf(stderr, "orvnotify: outbox: unknown subcommand '%s'\nTry 'orvnotify outbox --help'.\n", sub.c_str());
  return cli::kExitUsage;
}

const cli::CommandGroup kOutbox{"outbox", "keep notifications until they are delivered (add, run, list, ...)",
                                RunOutbox};
// Constructing this object registers the group at program start. It stays below kOutbox because
// objects in one file are initialised in the order they are defined.
const cli::GroupRegistration kRegistration(kOutbox);

}  // namespace
