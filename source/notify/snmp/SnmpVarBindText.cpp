// snmptrap's OID TYPE VALUE triples as typed bindings (RFC 2578 types, RFC 3416 syntax).
#include "source/notify/snmp/SnmpVarBindText.hpp"

#include <arpa/inet.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace snmp {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '.' || c == ':'; }

// A decimal number in [min, max], the whole text and nothing else.
bool ParseNumber(const std::string& text, int64_t min, int64_t max, int64_t* out) {
  // The longest number in any range used here, -2147483648, has 11 characters; the cap of 12 also
  // keeps strtoll from overflowing.
  if (text.empty() || text.size() > 12) return false;
  size_t start = text[0] == '-' ? 1 : 0;
  // Refuses a lone minus sign, and also a plus sign or blanks, which strtoll alone would accept.
  if (start == text.size() || text.find_first_not_of("0123456789", start) != std::string::npos) return false;
  int64_t value = std::strtoll(text.c_str(), nullptr, 10);
  if (value < min || value > max) return false;
  *out = value;
  return true;
}

// Numbers separated by spaces, commas or dots, each in [0, max].
bool ParseNumberList(const std::string& text, int64_t max, std::vector<int64_t>* out) {
  out->clear();
  std::string number;
  auto flush = [&] {
    // Nothing is pending between two separators in a row. In "10, 27" the comma stores 10, the
    // space stores nothing, and the flush after the loop stores 27.
    if (number.empty()) return true;
    int64_t v = 0;
    if (!ParseNumber(number, 0, max, &v)) return false;
    out->push_back(v);
    number.clear();
    return true;
  };
  for (char c : text) {
    if (IsSeparator(c)) {
      if (!flush()) return false;
    } else if (c >= '0' && c <= '9') {
      number += c;
    } else {
      return false;
    }
  }
  return flush();
}

// Separators are dropped before the digits are paired, so "1 2" is the single byte 0x12, while
// "0a1" is refused for its odd count. Empty text gives an empty string.
bool ParseHex(const std::string& text, std::string* out) {
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  if (digits.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < digits.size(); i += 2)
    out->push_back(static_cast<char>(std::strtol(digits.substr(i, 2).c_str(), nullptr, 16)));
  return true;
}

// Bits may come in any order and may repeat, since each is ORed in. For "0 3 9", bits 0 and 3 set
// 0x80 and 0x10 in the first octet and bit 9 sets 0x40 in the second, giving 90 40. The limit of
// 65535 keeps the result within 8192 octets.
bool ParseBits(const std::string& text, std::string* out) {
  std::vector<int64_t> bits;
  if (!ParseNumberList(text, 65535, &bits)) return false;
  out->clear();
  for (int64_t bit : bits) {
    size_t octet = static_cast<size_t>(bit / 8);
    if (out->size() <= octet) out->resize(octet + 1, '\0');
    (*out)[octet] = static_cast<char>((*out)[octet] | (0x80 >> (bit % 8)));
  }
  return true;
}

// Relies on ParseVarBind having checked the type letter, which leaves only 'n' for the default
// case. On failure *v may be partly filled.
bool ParseValue(char type, const std::string& text, Value* v) {
  int64_t number = 0;
  std::vector<int64_t> list;
  switch (type) {
    case 'i':
      v->syntax = ber::kInteger;
      if (!ParseNumber(text, INT32_MIN, INT32_MAX, &number)) return false;
      // Negative numbers are kept as their two's complement bits: -1 is stored as 0xFFFFFFFF, and
      // the INTEGER syntax tells the encoder to read it as signed.
      v->number = static_cast<uint32_t>(static_cast<int32_t>(number));
      return true;
    case 'u':
    case 'c':
    case 't':
      v->syntax = type == 'u' ? ber::kGauge32 : type == 'c' ? ber::kCounter32 : ber::kTimeTicks;
      if (!ParseNumber(text, 0, UINT32_MAX, &number)) return false;
      v->number = static_cast<uint32_t>(number);
      return true;
    case 'a': {
      v->syntax = ber::kIpAddress;
      in_addr address{};
      if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
      // inet_pton already gives network order, so the four bytes are copied as they stand.
      v->bytes.assign(reinterpret_cast<const char*>(&address), 4);
      return true;
    }
    case 'o':
      v->syntax = ber::kObjectId;
      return ber::ParseOid(text.c_str(), &v->oid.content);
    case 's':
      v->syntax = ber::kOctetString;
      v->bytes = text;
      return true;
    case 'x':
      v->syntax = ber::kOctetString;
      return ParseHex(text, &v->bytes);
    case 'd':
      v->syntax = ber::kOctetString;
      if (!ParseNumberList(text, 255, &list)) return false;
      v->bytes.clear();
      for (int64_t byte : list) v->bytes.push_back(static_cast<char>(byte));
      return true;
    case 'b':
      v->syntax = ber::kOctetString;
      return ParseBits(text, &v->bytes);
    default:  // 'n'
      v->syntax = ber::kNull;
      return true;
  }
}

}  // namespace

int ParseVarBind(const ORV_SnmpVarBind& text, VarBind* out) {
  if (text.oid == nullptr || !ber::ParseOid(text.oid, &out->name.content)) return ORV_SNMP_BAD_VAR_OID;
  // strchr also finds the terminating zero of its string, so a zero type has to be refused
  // separately.
  if (text.type == '\0' || std::strchr("iucsxdnotab", text.type) == nullptr) return ORV_SNMP_BAD_VAR_TYPE;
  if (text.value == nullptr && text.type != 'n') return ORV_SNMP_BAD_VAR_VALUE;
  // Clears what a reused *out may still hold from an earlier value.
  out->value = Value{};
  // Only 'n' can get here with a null value; the empty text replaces it because a std::string
  // cannot be built from null.
  if (!ParseValue(text.type, text.value != nullptr ? text.value : "", &out->value)) return ORV_SNMP_BAD_VAR_VALUE;
  return ORV_OK;
}

// Appends to *out without clearing it, and on failure leaves the bindings parsed so far in place.
// A null vars is accepted when count is 0.
int ParseVarBinds(const ORV_SnmpVarBind* vars, size_t count, std::vector<VarBind>* out) {
  if (count > 0 && vars == nullptr) return ORV_SNMP_MISSING_ARGUMENT;
  for (size_t i = 0; i < count; ++i) {
    VarBind b;
    int rc = ParseVarBind(vars[i], &b);
    if (rc != ORV_OK) return rc;
    out->push_back(std::move(b));
  }
  return ORV_OK;
}

}  // namespace snmp
