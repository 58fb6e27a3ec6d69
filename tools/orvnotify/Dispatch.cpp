// The dispatcher: the registry of commands, the common options, --help and usage errors.
#include <cstdio>
#include <exception>

#include "Command.hpp"
#include "ExitStatus.hpp"
#include "Invocation.hpp"

namespace cli {

namespace {

// The list is a function-local static, built on first use, so a Registration object at namespace
// scope in another source file can add to it before main, whatever order the files are initialised
// in.
std::vector<const Command*>& CommandList() {
  static std::vector<const Command*> list;
  return list;
}

std::vector<const CommandGroup*>& GroupList() {
  static std::vector<const CommandGroup*> list;
  return list;
}

void PrintHelp(const Command& command, const std::vector<Option>& table) {
  std::printf("Usage: orvnotify %s %s\n\n%s\nOptions:\n%s\n%s", command.name, command.usage,
              command.description, OptionHelp(table).c_str(), ExitStatusHelp());
}

}  // namespace

// Only the address is stored, so a registered command must live as long as the list is used.
Registration::Registration(const Command& command) { CommandList().push_back(&command); }
GroupRegistration::GroupRegistration(const CommandGroup& group) { GroupList().push_back(&group); }
const std::vector<const CommandGroup*>& CommandGroups() { return GroupList(); }

const std::vector<const Command*>& Commands() { return CommandList(); }

std::vector<Option> CommonOptions(bool withTimeout) {
  std::vector<Option> common = {
      {"verbose", 'v', nullptr, "show the protocol dialogue on standard error (secrets masked)"},
      {"trace", 0, "FILE", "write the library's trace log to FILE (- for standard error)"},
      {"level", 0, "N", "trace level 1..3 (default 3 with --trace)"},
  };
  if (withTimeout) common.push_back({"timeout", 0, "S", "seconds to wait for the peer, 1..86400"});
  common.push_back({"json", 0, nullptr, "print one JSON object with the outcome on standard output"});
  common.push_back({"quiet", 'q', nullptr, "no progress and no failure line; the exit status tells"});
  common.push_back({"help", 'h', nullptr, "this text"});
  return common;
}

int Dispatch(const Command& command, int argc, char** argv) {
  // A copy, so that adding the common options leaves the registered command unchanged.
  std::vector<Option> table = command.options;
  std::vector<Option> common = CommonOptions(command.defaultTimeout > 0);
  table.insert(table.end(), common.begin(), common.end());
  try {
    Args args = ParseArgs(table, argc, argv);
    // Tested before the Invocation exists, so asking for help starts no trace. A UsageError from
    // ParseArgs still comes first.
    if (args.Has("help")) {
      PrintHelp(command, table);
      return kExitOk;
    }
    // The constructor and the command itself may also throw UsageError, which ends below in the
    // same message and exit status. Other exceptions pass through to the caller.
    Invocation call(command, std::move(args));
    return command.run(call);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "orvnotify: %s: %s\nTry 'orvnotify %s --help'.\n", command.name, e.what(),
                 command.name);
    return kExitUsage;
  }
}

}  // namespace cli
