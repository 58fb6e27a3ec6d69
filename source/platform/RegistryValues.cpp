// Reading and writing the value file of a registry key.
#include "source/platform/RegistryValues.hpp"

namespace registryvalues {

namespace {

// Bounds-checked reader over [p, end).
class Reader {
 public:
  explicit Reader(const std::string& bytes) : m_p(bytes.data()), m_end(bytes.data() + bytes.size()) {}
  bool AtEnd() const { return m_p == m_end; }
  bool Char(char* c) {
    if (m_p == m_end) return false;
    *c = *m_p++;
    return true;
  }
  bool Expect(char c) {
    char got;
    return Char(&got) && got == c;
  }
  bool Number(size_t* value, char terminator) {
    size_t v = 0;
    int digits = 0;
    char c = 0;
    while (Char(&c) && c != terminator) {
      if (c < '0' || c > '9' || ++digits > 9) return false;
      v = v * 10 + static_cast<size_t>(c - '0');
    }
    if (digits == 0 || c != terminator) return false;
    *value = v;
    return true;
  }
  bool Bytes(size_t n, std::string* out) {
    if (static_cast<size_t>(m_end - m_p) < n) return false;
    out->assign(m_p, n);
    m_p += n;
    return true;
  }

 private:
  const char* m_p;
  const char* m_end;
};

bool IsNumber(const std::string& digits) {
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
  Reader in(bytes);
  while (!in.AtEnd()) {
    Value v;
    size_t nameLen = 0, dataLen = 0;
    std::string name;
    if (!in.Char(&v.type) || (v.type != 's' && v.type != 'd') || !in.Expect(' ') ||
        !in.Number(&nameLen, ' ') || !in.Number(&dataLen, '\n') || !in.Bytes(nameLen, &name) ||
        !in.Bytes(dataLen, &v.data) || !in.Expect('\n'))
      return false;
    if (v.type == 'd' && !IsNumber(v.data)) return false;
    (*values)[name] = v;
  }
  return true;
}

std::string SerializeValues(const ValueMap& values) {
  std::string out;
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
