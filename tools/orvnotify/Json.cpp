/*
 * Writes JSON as text without building a tree: each member is appended to one string, and Text
 * puts the braces around it. Names and strings pass through JsonString, which uses Utf8Length to
 * tell valid sequences from stray bytes; IsUtf8 applies the same test without writing.
 */
#include "Json.hpp"

#include <cstdio>

namespace cli {

namespace {

// Length of the UTF-8 sequence at text[i] (RFC 3629), 0 when it is not valid.
size_t Utf8Length(const std::string& text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  // Bytes 0x80 to 0xC1 and those above 0xF4 get 0: continuation bytes, starts of overlong two-byte
  // forms, or values past U+10FFFF.
  size_t length = lead < 0x80                    ? 1
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // Overlong three- and four-byte forms, surrogates and code points above U+10FFFF.
  if (length == 3 && ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) >= 0xA0)))
    return 0;
  if (length == 4 && ((lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) >= 0x90)))
    return 0;
  return length;
}

}  // namespace

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = Utf8Length(text, i);
    // Only one byte is skipped, so reading resumes at the next one: E2 82 cut off at the end gives
    // two replacements.
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text, i, length);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
    i += length;
  }
  return out + "\"";
}

// One value must be written right after this. Repeated names are not detected.
void JsonObject::Name(const std::string& name) {
  if (!m_members.empty()) m_members += ',';
  m_members += JsonString(name) + ':';
}

void JsonObject::Add(const std::string& name, const std::string& text) {
  Name(name);
  m_members += JsonString(text);
}

void JsonObject::Add(const std::string& name, long long number) {
  Name(name);
  m_members += std::to_string(number);
}

// As an overload of Add this would capture string literals, because pointer to bool beats the
// conversion to std::string.
void JsonObject::AddBool(const std::string& name, bool value) {
  Name(name);
  m_members += value ? "true" : "false";
}

void JsonObject::Append(const JsonObject& other) {
  // Without this return an empty other would leave a trailing comma.
  if (other.m_members.empty()) return;
  if (!m_members.empty()) m_members += ',';
  m_members += other.m_members;
}

}  // namespace cli
