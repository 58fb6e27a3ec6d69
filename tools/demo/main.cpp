// orvnotify-demo: one notification through each channel to receivers that this process
// starts on loopback itself (the scripted peers of tools/peers among them); `orvnotify
// demo` runs it. Status 0 when every receiver got its notification, else 1.
#include <cstdio>

#include "DemoSupport.hpp"

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "orvnotify: demo: demo takes no arguments\nTry 'orvnotify demo --help'.\n");
    return 2;
  }
  (void)argv;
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
