// The pieces of "orvnotify outbox" that its subcommands share: the registry of the
// subcommands that live in files of their own, the options the group reads before any
// subcommand does (--store URL), and batch submit, which "outbox add --batch" hands on.
#pragma once

#include <string>
#include <vector>

#include "Command.hpp"

namespace cli {

// A subcommand "outbox NAME" (its Command's name is "outbox NAME"), registered by a
// static object in its file.
struct OutboxSubcommandRegistration {
  explicit OutboxSubcommandRegistration(const Command& command);
};
const std::vector<const Command*>& OutboxSubcommands();

// Removes "--NAME VALUE" and "--NAME=VALUE" from argv (argv[0] stays); the last value
// given, or "" when absent. UsageError when the value is missing.
std::string TakeOption(const char* name, int* argc, char** argv);

// "2027-01-02T10:00:00Z" for milliseconds since 1970; "" for 0 (never).
std::string OutboxTime(long long ms);

// "outbox add --batch FILE|-" with argv[0] "add".
int RunOutboxBatch(int argc, char** argv);

}  // namespace cli
