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

  bool Empty() const { return m_text.empty(); }
  // The body for notification; json says whether the body is a JSON document.
  std::string Render(const Notification& notification, bool json) const;
  // Whether the template's text starts as a JSON document does ({ or [ after blanks, a
  // field's "{{" aside).
  bool LooksLikeJson() const;

  static constexpr size_t kMaxTemplateBytes = 1024 * 1024;

 private:
  std::string m_text;
};

}  // namespace hosted
