// The commands of the front end and how one is added.
//
// A command is one file, commands/CommandNAME.cpp, holding its option table and its run function:
//
//   const cli::Command kCommand{"name", "one line for 'orvnotify --help'",
//                               "--to HOST [options] TEXT|-",   // after "orvnotify name"
//                               "What it does, for 'orvnotify name --help'.\n",
//                               {{"to", 't', "HOST", "the receiver"}, {"flag", 0, nullptr, "a flag"}},
//                               30,                           // --timeout default (s); 0: none
//                               Run};
//   const cli::Registration kRegistration(kCommand);
//
// Run(cli::Invocation& call) reads call.Options() (Has, Get, All, Number, Operands), throws
// cli::UsageError for a usage error (status 2), and ends with `return call.Finish(code);`,
// which prints the failure line or the --json object and maps the code to the exit status.
// The common options (-h/--help, -v/--verbose, --trace, --level, --timeout, --json,
// -q/--quiet) are added to every table by the dispatcher; a table must not repeat them.
// The bash completion reads the table through --help; the manual page
// (doc/orvnotify.1.scd) needs a section "## name" for the command (unit.install checks).
#pragma once

#include <vector>

#include "Options.hpp"

namespace cli {

class Invocation;

struct Command {
  const char* name;         // "trap", "mail", ...
  const char* summary;      // one line for 'orvnotify --help'
  const char* usage;        // the synopsis after "orvnotify NAME"
  const char* description;  // paragraphs for 'orvnotify NAME --help'
  std::vector<Option> options;
  int defaultTimeout;  // seconds of --timeout when not given; 0: no --timeout
  int (*run)(Invocation& call);
};

// Each commands/Command*.cpp registers its command with a static Registration object.
struct Registration {
  explicit Registration(const Command& command);
};
// In the order of registration; the dispatcher sorts them by name for --help.
const std::vector<const Command*>& Commands();

// A group of commands under one word ("orvnotify outbox add ..."), which reads its own
// arguments: argv[0] is the group's name.
struct CommandGroup {
  const char* name;
  const char* summary;
  int (*run)(int argc, char** argv);
};
struct GroupRegistration {
  explicit GroupRegistration(const CommandGroup& group);
};
const std::vector<const CommandGroup*>& CommandGroups();

// The options every command takes, after its own in --help.
std::vector<Option> CommonOptions(bool withTimeout);

// Parses argv (argv[0] the command name) against the command's table and the common
// options and runs it; the exit status.
int Dispatch(const Command& command, int argc, char** argv);

}  // namespace cli
