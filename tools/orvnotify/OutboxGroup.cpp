// The outbox group's shared pieces; see OutboxGroup.hpp.
#include "OutboxGroup.hpp"

#include <cstring>
#include <ctime>

#include "Options.hpp"

namespace cli {

namespace {

std::vector<const Command*>& Registry() {
  static std::vector<const Command*> commands;
  return commands;
}

}  // namespace

OutboxSubcommandRegistration::OutboxSubcommandRegistration(const Command& command) {
  Registry().push_back(&command);
}

const std::vector<const Command*>& OutboxSubcommands() { return Registry(); }

std::string OutboxTime(long long ms) {
  if (ms == 0) return "";
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string TakeOption(const char* name, int* argc, char** argv) {
  const std::string option = std::string("--") + name;
  std::string value;
  int out = 1;
  for (int i = 1; i < *argc; ++i) {
    // Operands after "--" are not options.
    if (std::strcmp(argv[i], "--") == 0) {
      while (i < *argc) argv[out++] = argv[i++];
      break;
    }
    if (option == argv[i]) {
      if (i + 1 >= *argc) throw UsageError("option '" + option + "' needs a value");
      value = argv[++i];
    } else if (std::strncmp(argv[i], (option + "=").c_str(), option.size() + 1) == 0) {
      value = argv[i] + option.size() + 1;
    } else {
      argv[out++] = argv[i];
    }
  }
  *argc = out;
  argv[out] = nullptr;
  return value;
}

}  // namespace cli
