// orvnotify demo: runs orvnotify-demo, the program that delivers one notification per
// channel to receivers it starts on loopback (the scripted peers of tools/peers among
// them), so that this program carries none of them. It is found beside this program (the
// build tree) or in ORV_DEMO_FROM_BIN relative to it (installed: PREFIX/libexec/orvnotify).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Cli.hpp"
#include "Command.hpp"
#include "Invocation.hpp"

namespace {

const char kDemoProgram[] = "orvnotify-demo";

// "" when there is none to run.
std::string DemoProgram() {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  const std::string path(self, static_cast<size_t>(length));
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  for (const std::string& candidate :
       {dir + kDemoProgram, dir + ORV_DEMO_FROM_BIN + "/" + kDemoProgram})
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  return "";
}

int RunDemo(cli::Invocation& call) {
  if (!call.Options().Operands().empty()) throw cli::UsageError("demo takes no arguments");
  const std::string program = DemoProgram();
  if (program.empty()) {
    std::fprintf(stderr, "orvnotify: demo: %s is not installed beside this program\n", kDemoProgram);
    return cli::kExitFailed;
  }
  // The trace settings go along: the library's trace is set up in the process that
  // delivers. -v asks for the whole dialogue, which is the full trace on standard error.
  const cli::Args& options = call.Options();
  std::string trace = options.Get("trace");
  std::string level = options.Get("level");
  if (trace == "-" || (trace.empty() && (!level.empty() || call.Verbose()))) trace = "/dev/stderr";
  if (level.empty() || call.Verbose()) level = "3";
  std::vector<std::string> words{program};
  if (!trace.empty()) words.insert(words.end(), {"--trace", trace, "--level", level});
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  ::execv(program.c_str(), argv.data());
  std::fprintf(stderr, "orvnotify: demo: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
  return cli::kExitFailed;
}

const cli::Command kCommand{
    "demo",
    "deliver one notification per channel to receivers on loopback",
    "[options]",
    "Starts a receiver for each channel on loopback, delivers one notification through\n"
    "each and prints what each receiver got. Needs no outside server. The receivers and\n"
    "the scripted peers are in orvnotify-demo, which this command runs.\n",
    {},
    0,
    RunDemo};
const cli::Registration kRegistration(kCommand);

}  // namespace
