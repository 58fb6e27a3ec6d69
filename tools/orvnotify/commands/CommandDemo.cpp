// orvnotify demo: one notification through each channel to receivers that the process
// starts on loopback itself.
#include <cstdio>

#include "Cli.hpp"
#include "Command.hpp"
#include "Invocation.hpp"

namespace {

int RunDemo(cli::Invocation& call) {
  if (!call.Options().Operands().empty()) throw cli::UsageError("demo takes no arguments");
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
  std::fflush(stdout);
  return failures == 0 ? cli::kExitOk : cli::kExitFailed;
}

const cli::Command kCommand{
    "demo",
    "deliver one notification per channel to receivers on loopback",
    "[options]",
    "Starts a receiver for each channel on loopback inside this process, delivers one\n"
    "notification through each and prints what each receiver got. Needs no outside\n"
    "server.\n",
    {},
    0,
    RunDemo};
const cli::Registration kRegistration(kCommand);

}  // namespace
