#include "Options.hpp"

#include <algorithm>
#include <cstring>

#include "Cli.hpp"

namespace cli {

namespace {

const Option* FindLong(const std::vector<Option>& table, const std::string& name) {
  for (const Option& o : table)
    if (name == o.name) return &o;
  return nullptr;
}

const Option* FindShort(const std::vector<Option>& table, char c) {
  // Rows without a short name hold 0 and must never match.
  for (const Option& o : table)
    if (o.shortName != 0 && o.shortName == c) return &o;
  return nullptr;
}

std::string Spelling(const Option& o) { return std::string("--") + o.name; }

// Words an option's value takes: one, or as many as its placeholder names ("OID TYPE
// VALUE" takes three, joined with spaces into one value, as a URL or JSON writes it; only
// the last may hold spaces). A quoted placeholder is one word.
int ValueWords(const Option& o) {
  if (o.value == nullptr || o.value[0] == '\'') return 1;
  int words = 1;
  for (const char* p = o.value; *p; ++p) words += *p == ' ';
  return words;
}

// The value of a long option at argv[*i] and the words after it.
std::string TakeValue(const Option& o, int argc, char** argv, int* i) {
  int words = ValueWords(o);
  if (*i + words >= argc) throw UsageError("option '" + Spelling(o) + "' needs " + (words == 1 ? std::string("a value") : std::string(o.value)));
  std::string value = argv[++*i];
  for (int k = 1; k < words; ++k) value += std::string(" ") + argv[++*i];
  return value;
}

}  // namespace

bool Args::Has(const std::string& name) const {
  return std::any_of(m_given.begin(), m_given.end(), [&](const auto& g) { return g.first == name; });
}

std::string Args::Get(const std::string& name, const std::string& fallback) const {
  // Searched from the back, so a later option overrides an earlier one.
  for (auto it = m_given.rbegin(); it != m_given.rend(); ++it)
    if (it->first == name) return it->second;
  return fallback;
}

std::vector<std::string> Args::All(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& g : m_given)
    if (g.first == name) values.push_back(g.second);
  return values;
}

unsigned long Args::Number(const std::string& name, unsigned long fallback, unsigned long min,
                           unsigned long max) const {
  if (!Has(name)) return fallback;
  unsigned long value = 0;
  // ParseUnsigned gets the upper limit; the lower one is checked here.
  if (!ParseUnsigned(Get(name).c_str(), max, &value) || value < min)
    throw UsageError("--" + name + " takes " + std::to_string(min) + ".." + std::to_string(max));
  return value;
}

long Args::SignedNumber(const std::string& name, long fallback) const {
  if (!Has(name)) return fallback;
  std::string text = Get(name);
  bool negative = !text.empty() && text[0] == '-';
  unsigned long magnitude = 0;
  // The sign is stripped first and the magnitude checked against its own limit, since the negative
  // range reaches one further: -2147483648 is accepted, 2147483648 is not.
  if (!ParseUnsigned(text.c_str() + (negative ? 1 : 0), negative ? 2147483648ul : 2147483647ul, &magnitude))
    throw UsageError("--" + name + " takes a signed 32-bit number");
  return negative ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
}

Args ParseArgs(const std::vector<Option>& table, int argc, char** argv) {
  Args args;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
      args.AddOperand(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word.compare(0, 2, "--") == 0) {
      size_t equals = word.find('=');
      std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const Option* o = FindLong(table, name);
      if (o == nullptr) throw UsageError("unknown option '--" + name + "'");
      if (o->value == nullptr) {
        if (equals != std::string::npos) throw UsageError("option '" + Spelling(*o) + "' takes no value");
        args.Add(o->name, "");
      } else if (equals != std::string::npos) {
        args.Add(o->name, word.substr(equals + 1));
      } else if (o->value[0] == '[') {
        // An optional value ("[starttls|implicit|none]"): the next word only when it is one of them.
        std::string words = std::string("|") + (o->value + 1);
        if (words.back() == ']') words.back() = '|';
        const bool next = i + 1 < argc && words.find("|" + std::string(argv[i + 1]) + "|") != std::string::npos;
        args.Add(o->name, next ? argv[++i] : "");
      } else {
        args.Add(o->name, TakeValue(*o, argc, argv, &i));
      }
      continue;
    }
    // One or more short options: flags may cluster, a value-taking one ends the cluster.
    for (size_t k = 1; k < word.size(); ++k) {
      const Option* o = FindShort(table, word[k]);
      if (o == nullptr) throw UsageError(std::string("unknown option '-") + word[k] + "'");
      if (o->value == nullptr) {
        args.Add(o->name, "");
        continue;
      }
      if (k + 1 < word.size()) {
        args.Add(o->name, word.substr(k + 1));
      } else {
        if (i + 1 >= argc) throw UsageError("option '" + Spelling(*o) + "' needs a value");
        args.Add(o->name, argv[++i]);
      }
      break;
    }
  }
  return args;
}

std::string OptionHelp(const std::vector<Option>& table) {
  // A long left side moves its text to the next line, so that one wide placeholder does
  // not push every other text to the right.
  constexpr size_t kMaxLeft = 30;
  std::vector<std::string> lefts;
  size_t width = 0;
  for (const Option& o : table) {
    std::string left = o.shortName != 0 ? std::string("  -") + o.shortName + ", " : std::string("      ");
    left += Spelling(o);
    if (o.value != nullptr) left += std::string(" ") + o.value;
    // Only left sides that fit kMaxLeft set the column.
    if (left.size() <= kMaxLeft) width = std::max(width, left.size());
    lefts.push_back(left);
  }
  width += 2;
  std::string out;
  for (size_t i = 0; i < table.size(); ++i) {
    out += lefts[i];
    // With left sides of 20 and 40 characters width is 22: the first is padded by 2 spaces, the
    // second puts its text on a new line indented by 22.
    out += lefts[i].size() + 2 > width ? "\n" + std::string(width, ' ') : std::string(width - lefts[i].size(), ' ');
    for (const char* p = table[i].help; *p != '\0'; ++p) {
      out += *p;
      if (*p == '\n') out += std::string(width, ' ');
    }
    out += '\n';
  }
  return out;
}

}  // namespace cli
