// One JSON object (RFC 8259) written member by member, for --json.
#pragma once

#include <string>

namespace cli {

class JsonObject {
 public:
  void Add(const std::string& name, const std::string& text);
  void Add(const std::string& name, long long number);
  void AddBool(const std::string& name, bool value);
  // The members of other after these.
  void Append(const JsonObject& other);
  // "{...}" with the members in the order added.
  std::string Text() const { return "{" + m_members + "}"; }

 private:
  void Name(const std::string& name);
  std::string m_members;
};

// Whether text is well-formed UTF-8 (RFC 3629).
bool IsUtf8(const std::string& text);

// text as a JSON string literal, quotes included. Bytes that are not valid UTF-8 are
// written as U+FFFD so that any parser takes the object.
std::string JsonString(const std::string& text);

}  // namespace cli
