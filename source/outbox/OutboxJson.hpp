// A small JSON reader (RFC 8259) for notifications kept as data: objects,
// arrays, strings, numbers, true, false and null. Input is bounded (kMaxBytes, kMaxDepth)
// so that a payload from a file or a database cannot exhaust memory or the stack.
// Duplicate object keys are refused: a notification field has one value.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CJsonValue {
 public:
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  enum { kMaxBytes = 1024 * 1024, kMaxDepth = 16 };

  Kind GetKind() const { return m_kind; }
  bool IsString() const { return m_kind == kString; }
  // The text of a string, or the literal text of a number ("25", "-1.5e3").
  const std::string& Text() const { return m_text; }
  bool Bool() const { return m_bool; }
  const std::vector<CJsonValue>& Items() const { return m_items; }
  const std::vector<std::pair<std::string, CJsonValue>>& Members() const { return m_members; }
  // The member named key, or null.
  const CJsonValue* Find(const std::string& key) const;

  // Parses one JSON text (white space around it allowed, nothing after it). False with
  // a short reason ("expected ':' at byte 12") in *error.
  static bool Parse(const std::string& text, CJsonValue* out, std::string* error);

 private:
  friend class CJsonParser;
  Kind m_kind = kNull;
  bool m_bool = false;
  std::string m_text;
  std::vector<CJsonValue> m_items;
  std::vector<std::pair<std::string, CJsonValue>> m_members;
};
