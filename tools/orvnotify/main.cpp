// orvnotify: every channel of the library for scripts and people.
//   orvnotify CHANNEL [options] [MESSAGE|-]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Command.hpp"
#include "ExitStatus.hpp"
#include "ManPage.hpp"
#include "orvnotify/orvnotify.h"

namespace {

void PrintHelp() {
  std::printf(
      "Usage: orvnotify CHANNEL [options] [MESSAGE|-]\n"
      "       orvnotify send [-t TITLE] [-b BODY] [--tag TAG]... DEST...\n"
      "       orvnotify outbox add|run|list|retry|cancel|purge|serve ...\n"
      "       orvnotify demo | --version | --help\n\n"
      "Delivers one notification through CHANNEL; 'orvnotify CHANNEL --help' lists its\n"
      "options. On failure one line 'orvnotify: CHANNEL: CODE MEANING' on standard error.\n"
      "Every channel takes -h/--help, -v/--verbose, --trace FILE, --level N, --json and\n"
      "-q/--quiet; the network channels take --timeout S.\n\nChannels:\n");
  std::vector<const cli::Command*> commands = cli::Commands();
  std::sort(commands.begin(), commands.end(),
            [](const cli::Command* a, const cli::Command* b) { return std::strcmp(a->name, b->name) < 0; });
  for (const cli::Command* c : commands) std::printf("  %-8s %s\n", c->name, c->summary);
  for (const cli::CommandGroup* g : cli::CommandGroups()) std::printf("  %-8s %s\n", g->name, g->summary);
  std::printf("\n%s", cli::ExitStatusHelp());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintHelp();
    return cli::kExitUsage;
  }
  std::string channel = argv[1];
  if (channel == "--help" || channel == "-h") {
    PrintHelp();
    return cli::kExitOk;
  }
  // The build fills in the manual page's lists with this (not listed in --help).
  if (channel == "--man-page" && argc == 3) return cli::PrintManPage(argv[2]);
  if (channel == "--version" || channel == "-V") {
    std::printf("orvnotify %s\n%s\n", GetORVNotifyFullVersion(), GetORVNotifyComponentVersions());
    return cli::kExitOk;
  }
  for (const cli::Command* c : cli::Commands())
    if (channel == c->name) return cli::Dispatch(*c, argc - 1, argv + 1);
  for (const cli::CommandGroup* g : cli::CommandGroups())
    if (channel == g->name) return g->run(argc - 1, argv + 1);
  std::fprintf(stderr, "orvnotify: unknown channel '%s'\nTry 'orvnotify --help'.\n", channel.c_str());
  return cli::kExitUsage;
}
