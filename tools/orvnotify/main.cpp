// orvnotify: every channel of the library for scripts and people.
//   orvnotify CHANNEL [options] [MESSAGE|-]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Cli.hpp"
#include "orvnotify/orvnotify.h"

namespace {

void PrintHelp() {
  std::printf(
      "Usage: orvnotify CHANNEL [options] [MESSAGE|-]\n"
      "       orvnotify demo | --version | --help\n\n"
      "Delivers one notification through CHANNEL. Exit status 0 on delivery, 1 on\n"
      "failure (one line 'orvnotify: CHANNEL: CODE MEANING' on standard error), 2 on a\n"
      "usage error. Every channel takes --help, --trace FILE and --level N.\n\nChannels:\n");
  std::vector<cli::Command> commands = cli::Commands();
  std::sort(commands.begin(), commands.end(),
            [](const cli::Command& a, const cli::Command& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const cli::Command& c : commands) std::printf("  %-8s %s\n", c.name, c.summary);
  std::printf("  %-8s %s\n", "demo", "deliver one notification per channel to receivers on loopback");
}

int RunDemo() {
  int failures = 0;
  for (const cli::DemoStep& step : cli::DemoSteps()) {
    std::printf("== %s\n", step.name);
    std::fflush(stdout);
    int rc = step.run();
    if (rc != 0) ++failures;
    std::printf("== %s: %s\n\n", step.name, rc == 0 ? "delivered" : "FAILED");
    std::fflush(stdout);
  }
  std::printf("demo: %zu channel(s), %d failed\n", cli::DemoSteps().size(), failures);
  return failures == 0 ? cli::kExitOk : cli::kExitFailed;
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
  if (channel == "--version" || channel == "-V") {
    std::printf("orvnotify %s\n", GetORVNotifyFullVersion());
    return cli::kExitOk;
  }
  if (channel == "demo") return RunDemo();
  for (const cli::Command& c : cli::Commands())
    if (channel == c.name) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "orvnotify: unknown channel '%s'\nTry 'orvnotify --help'.\n", channel.c_str());
  return cli::kExitUsage;
}
