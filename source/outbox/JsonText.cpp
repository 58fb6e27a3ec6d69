// Writes JSON values as text; see JsonText.hpp.
#include "source/outbox/JsonText.hpp"

#include <cstdio>

std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsonText(const CJsonValue& value) {
  switch (value.GetKind()) {
    case CJsonValue::kNull: return "null";
    case CJsonValue::kBool: return value.Bool() ? "true" : "false";
    case CJsonValue::kNumber: return value.Text();
    case CJsonValue::kString: return JsonQuoted(value.Text());
    case CJsonValue::kArray: {
      std::string out = "[";
      for (const CJsonValue& item : value.Items()) out += (out.size() > 1 ? "," : "") + JsonText(item);
      return out + "]";
    }
    case CJsonValue::kObject: break;
  }
  std::string out = "{";
  for (const auto& member : value.Members())
    out += (out.size() > 1 ? "," : "") + JsonQuoted(member.first) + ":" + JsonText(member.second);
  return out + "}";
}
