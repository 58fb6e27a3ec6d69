// One JSON object (RFC 8259) written member by member, for --json, over nlohmann-json.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace cli {

class JsonObject {
 public:
  void Add(const std::string& name, const std::string& text) { m_object[name] = text; }
  void Add(const std::string& name, long long number) { m_object[name] = number; }
  void AddBool(const std::string& name, bool value) { m_object[name] = value; }
  void AddValue(const std::string& name, const nlohmann::json& value) { m_object[name] = value; }
  // The members of other after these.
  void Append(const JsonObject& other) {
    for (const auto& member : other.m_object.items()) m_object[member.key()] = member.value();
  }
  // "{...}" with the members in the order added; bytes that are not UTF-8 as U+FFFD, so
  // that any parser takes the object.
  std::string Text() const { return Dump(m_object); }

  static std::string Dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

 private:
  nlohmann::ordered_json m_object = nlohmann::ordered_json::object();
};

// text as a JSON string literal, quotes included (U+FFFD for bytes that are not UTF-8).
inline std::string JsonString(const std::string& text) { return JsonObject::Dump(nlohmann::ordered_json(text)); }

}  // namespace cli
