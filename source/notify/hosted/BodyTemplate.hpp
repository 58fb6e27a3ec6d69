// Body templates: a request body written by the operator, with {{title}}, {{body}},
// {{severity}}, {{timestamp}} (RFC 3339) and {{source}} filled in. In a JSON body each
// value is inserted JSON-escaped: inside a string literal as its escaped characters,
// elsewhere as a whole string literal, so no value can change the document's shape.
// A value type; any thread.
#pragma once

#include <string>

#include "source/notify/hosted/Notification.hpp"

namespace hosted {

class BodyTemplate {
 public:
  // 0, or ORV_WEB_TEMPLATE_FAILED with *error naming the unknown or unclosed field.
  int Parse(const std::string& text, std::string* error);
  // Reads the file (at most kMaxTemplateBytes): 0, or ORV_WEB_TEMPLATE_FAILED.
  int Load(const std::string& path, std::string* error);

  // A destination's template and body_template keys (null: not given), at most one of
  // them: 0, ORV_WEB_BAD_DESTINATION for both, or Load's and Parse's codes.
  int Read(const std::string* file, const std::string* text, std::string* error);

  bool Empty() const { return m_text.empty(); }
  // The body for notification; json says whether the body is a JSON document.
  std::string Render(const Notification& notification, bool json) const;
  // Whether the template's text starts as a JSON document does ({ or [ after blanks, a
  // field's "{{" aside).
  bool LooksLikeJson() const;
  // The body's Content-Type: application/json for a JSON template, else UTF-8 text.
  const char* ContentType() const { return LooksLikeJson() ? "application/json" : "text/plain; charset=utf-8"; }
  // Render with json as the template looks.
  std::string Render(const Notification& notification) const { return Render(notification, LooksLikeJson()); }

  static constexpr size_t kMaxTemplateBytes = 1024 * 1024;

 private:
  std::string m_text;
};

}  // namespace hosted
