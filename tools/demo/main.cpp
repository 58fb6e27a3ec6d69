// orvnotify-demo: one notification through each channel to receivers that this process
// starts on loopback itself (the scripted peers of tools/peers among them); `orvnotify
// demo` runs it. Status 0 when every receiver got its notification, else 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "orvnotify/orvnotify.h"

#include "DemoSupport.hpp"

namespace {

// `orvnotify demo` passes its trace settings on as "--trace FILE --level N"; nothing else.
bool ReadTraceArguments(int argc, char** argv) {
  if (argc == 1) return true;
  if (argc != 5 || std::strcmp(argv[1], "--trace") != 0 || std::strcmp(argv[3], "--level") != 0) return false;
  char* end = nullptr;
  const long level = std::strtol(argv[4], &end, 10);
  if (*end != '\0' || level < 1 || level > 3) return false;
  SetDebugOption(argv[2], static_cast<int>(level));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ReadTraceArguments(argc, argv)) {
    std::fprintf(stderr, "orvnotify: demo: demo takes no arguments\nTry 'orvnotify demo --help'.\n");
    return 2;
  }
  int failures = 0;
  for (const demo::DemoStep& step : demo::DemoSteps()) {
    std::printf("== %s\n", step.name);
    std::fflush(stdout);
    const int rc = step.run();
    if (rc != 0) ++failures;
    std::printf("== %s: %s\n\n", step.name, rc == 0 ? "delivered" : "FAILED");
    std::fflush(stdout);
  }
  std::printf("demo: %zu channel(s), %d failed\n", demo::DemoSteps().size(), failures);
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}
