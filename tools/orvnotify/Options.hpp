// The option grammar of every command, parsed in one place from the command's table.
// Forms: --name VALUE, --name=VALUE, -n VALUE, -nVALUE, clustered flags (-vq), "--" ends
// the options, and "-" is an operand (standard input). Options and operands may mix.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// One row of a command's option table.
struct Option {
  const char* name;   // long name without "--"
  char shortName;     // 0: none
  const char* value;  // placeholder for --help ("HOST"); null: a flag without a value; "[a|b]":
                      // the value may be left out (then ""), and only a or b is taken as one
  const char* help;   // one line for --help; "\n" continues it on the next line
};

// A usage error: the dispatcher prints "orvnotify: COMMAND: TEXT" and a hint, status 2.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& text) : std::runtime_error(text) {}
};

// The options as given (in order) and the operands.
class Args {
 public:
  bool Has(const std::string& name) const;
  // The value given last, or fallback.
  std::string Get(const std::string& name, const std::string& fallback = std::string()) const;
  // Every value given, in order (repeatable options).
  std::vector<std::string> All(const std::string& name) const;
  const std::vector<std::string>& Operands() const { return m_operands; }

  // The number given to --name (decimal or 0x hex), else fallback; outside min..max or
  // not a number: UsageError "--name takes MIN..MAX".
  unsigned long Number(const std::string& name, unsigned long fallback, unsigned long min,
                       unsigned long max) const;
  // A signed 32-bit number: UsageError "--name takes a signed 32-bit number".
  long SignedNumber(const std::string& name, long fallback) const;

  void Add(const std::string& name, const std::string& value) { m_given.emplace_back(name, value); }
  void AddOperand(const std::string& operand) { m_operands.push_back(operand); }

 private:
  std::vector<std::pair<std::string, std::string>> m_given;
  std::vector<std::string> m_operands;
};

// Parses argv[1..argc) against table; UsageError for an unknown option ("unknown option
// '--x'"), a missing value ("option '--subject' needs a value") or a value given to a flag.
Args ParseArgs(const std::vector<Option>& table, int argc, char** argv);

// The table as --help shows it: "  -s, --server HOST   text" in aligned columns.
std::string OptionHelp(const std::vector<Option>& table);

}  // namespace cli
