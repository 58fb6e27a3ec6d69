// The options that orvnotify trap and trap2 share, parsed in one place.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct TrapOptions {
  std::string to;
  std::string community = "public";
  bool haveSpecific = false;
  unsigned long specific = 0;  // trap: 0..4294967295
  int signedSpecific = 0;      // trap2: a signed 32-bit number
  bool haveSuffix = false;
  std::string suffix;
  bool haveEnterprise = false;
  std::string enterprise;
  std::vector<std::string> texts;  // the TEXT arguments, "-" still unread
};

// Parses argv of "trap" (v2 false: --to, --community, --specific) or "trap2" (also
// --suffix and --enterprise) with --trace, --level and --help. Returns -1 when the
// command should go on, otherwise the exit status to end with.
int ParseTrapOptions(const char* channel, bool v2, int argc, char** argv, void (*printHelp)(),
                     TrapOptions* out);

}  // namespace cli
