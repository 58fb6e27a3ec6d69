// Reading and writing the value file of a registry key.
#include "source/platform/RegistryValues.hpp"

#include <string_view>

namespace registryvalues {

namespace {

// A cursor over the file's bytes; a read past the end fails it for good.
struct Cursor {
  // The unread bytes, a view into the string given to ParseValues; that string must outlive the
  // cursor.
  std::string_view rest;
  bool ok = true;

  bool AtEnd() const { return rest.empty(); }
  bool Ok() const { return ok; }
  char Byte() {
    if (rest.empty()) {
      ok = false;
      return '\0';
    }
    char c = rest.front();
    rest.remove_prefix(1);
    return c;
  }
  // The length comes from the file, so it is compared with what is left before anything is copied.
  std::string String(size_t length) {
    if (!ok || length > rest.size()) {
      ok = false;
      return std::string();
    }
    std::string out(rest.substr(0, length));
    rest.remove_prefix(length);
    return out;
  }
};

// Ok is tested as well, because after a failed String the next byte could still match by chance.
bool Expect(Cursor& in, char wanted) { return in.Byte() == wanted && in.Ok(); }

// Decimal digits up to terminator, at most nine of them.
bool Number(Cursor& in, char terminator, size_t* value) {
  size_t v = 0;
  int digits = 0;
  for (;;) {
    char c = in.Byte();
    if (!in.Ok()) return false;
    if (c == terminator) break;
    // Nine digits give at most 999999999, which cannot overflow even a 32-bit size_t.
    if (c < '0' || c > '9' || ++digits > 9) return false;
    v = v * 10 + static_cast<size_t>(c - '0');
  }
  if (digits == 0) return false;
  *value = v;
  return true;
}

bool IsNumber(const std::string& digits) {
  // Ten digits are enough for 4294967295 and keep v far from overflowing before the range test.
  if (digits.empty() || digits.size() > 10) return false;
  unsigned long long v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v <= 0xFFFFFFFFull;
}

}  // namespace

bool ParseValues(const std::string& bytes, ValueMap* values) {
  Cursor in{bytes};
  while (!in.AtEnd()) {
    Value v;
    size_t nameLen = 0, dataLen = 0;
    v.type = in.Byte();
    if (!in.Ok() || (v.type != 's' && v.type != 'd') || !Expect(in, ' ') || !Number(in, ' ', &nameLen) ||
        !Number(in, '\n', &dataLen))
      return false;
    // "s 4 2\nNamehi\n" gives the name "Name" and the data "hi". Since lengths mark the ends, both
    // may contain spaces and newlines. When a name repeats, the last record wins.
    std::string name = in.String(nameLen);
    v.data = in.String(dataLen);
    if (!Expect(in, '\n')) return false;
    if (v.type == 'd' && !IsNumber(v.data)) return false;
    (*values)[name] = v;
  }
  return true;
}

std::string SerializeValues(const ValueMap& values) {
  std::string out;
  // The map iterates in name order, so equal maps give identical bytes.
  for (const auto& [name, v] : values) {
    out += v.type;
    out += ' ' + std::to_string(name.size()) + ' ' + std::to_string(v.data.size()) + '\n';
    out += name;
    out += v.data;
    out += '\n';
  }
  return out;
}

}  // namespace registryvalues
