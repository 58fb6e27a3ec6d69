/*
 * Checks a template once and fills it in for each notification. Read picks the source, a file
 * through Load or inline text, and both end in Parse, which refuses unclosed and unknown fields
 * before storing the text. Render then scans the stored text again with the same FieldEnd, so both
 * passes agree on where a field ends. Render has no error path and relies on Parse having accepted
 * the text.
 */
#include "source/notify/hosted/BodyTemplate.hpp"

#include <fstream>
#include <sstream>

#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceText.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

// A name added here also needs its case in FieldValue, which otherwise fills in the source.
const char* const kFields[] = {"title", "body", "severity", "timestamp", "source"};

// Any name not compared here yields the source; Parse has already refused names outside kFields.
std::string FieldValue(const std::string& name, const Notification& n) {
  if (name == "title") return utf8::WellFormed(n.title);
  if (name == "body") return utf8::WellFormed(n.body);
  if (name == "severity") return SeverityName(n.severity);
  if (name == "timestamp") return Rfc3339(n.timestamp);
  return utf8::WellFormed(n.source);
}

bool KnownField(const std::string& name) {
  for (const char* field : kFields)
    if (name == field) return true;
  return false;
}

// The field name between "{{" at open and the next "}}", blanks trimmed; npos when unclosed.
size_t FieldEnd(const std::string& text, size_t open, std::string* name) {
  const size_t close = text.find("}}", open + 2);
  if (close == std::string::npos) return close;
  *name = text.substr(open + 2, close - open - 2);
  // Only spaces are trimmed: "{{ title }}" names title, while a tab stays in the name and makes it
  // unknown.
  const size_t first = name->find_first_not_of(' ');
  const size_t last = name->find_last_not_of(' ');
  *name = first == std::string::npos ? std::string() : name->substr(first, last - first + 1);
  // The position just past "}}", where scanning goes on.
  return close + 2;
}

}  // namespace

int BodyTemplate::Parse(const std::string& text, std::string* error) {
  for (size_t open = text.find("{{"); open != std::string::npos; open = text.find("{{", open + 2)) {
    std::string name;
    const size_t end = FieldEnd(text, open, &name);
    if (end == std::string::npos) {
      *error = "template: a \"{{\" without \"}}\"";
      return ORV_WEB_TEMPLATE_FAILED;
    }
    if (!KnownField(name)) {
      *error = "template: unknown field {{" + name + "}} (title, body, severity, timestamp, source)";
      return ORV_WEB_TEMPLATE_FAILED;
    }
    // The loop's step adds 2 again, so the search resumes right at end. For "{{title}}" end is 9,
    // open becomes 7 and the next find starts at 9.
    open = end - 2;
  }
  // Stored only after the whole text has passed, so a failed Parse leaves the earlier template in
  // place.
  m_text = text;
  return 0;
}

int BodyTemplate::Load(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "template: cannot read " + path;
    return ORV_WEB_TEMPLATE_FAILED;
  }
  std::ostringstream content;
  content << file.rdbuf();
  if (content.str().size() > kMaxTemplateBytes) {
    *error = "template: " + path + " is larger than 1 MiB";
    return ORV_WEB_TEMPLATE_FAILED;
  }
  return Parse(content.str(), error);
}

int BodyTemplate::Read(const std::string* file, const std::string* text, std::string* error) {
  if (file != nullptr && text != nullptr) {
    *error = "template and body_template: one or the other";
    return ORV_WEB_BAD_DESTINATION;
  }
  if (file != nullptr) return Load(*file, error);
  // With neither key given the template stays as it was and the call succeeds.
  return text != nullptr ? Parse(*text, error) : 0;
}

bool BodyTemplate::LooksLikeJson() const {
  const size_t first = m_text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  // "{{" opens a field, not an object.
  return m_text[first] == '[' || (m_text[first] == '{' && m_text.compare(first, 2, "{{") != 0);
}

// Fields are replaced in one pass. With json set, quotes in the template's own text are tracked to
// know whether a field sits inside a string literal.
std::string BodyTemplate::Render(const Notification& notification, bool json) const {
  std::string out;
  bool inString = false;  // inside a JSON string literal of the template's own text
  for (size_t i = 0; i < m_text.size();) {
    std::string name;
    const size_t end = m_text.compare(i, 2, "{{") == 0 ? FieldEnd(m_text, i, &name) : std::string::npos;
    if (end != std::string::npos) {
      const std::string value = FieldValue(name, notification);
      if (!json) {
        out += value;
      } else {
        const std::string literal = JsonText(Json(value));
        // For a title a"b the literal is "a\"b" with its quotes. Inside a string the outer quotes
        // are dropped, as the template supplies them; elsewhere they stay.
        out += inString ? literal.substr(1, literal.size() - 2) : literal;
      }
      // Scanning resumes after the field in the template, not in the output, so a value containing
      // "{{body}}" is not expanded and its quotes do not affect inString.
      i = end;
      continue;
    }
    const char c = m_text[i];
    if (json && c == '"') inString = !inString;
    // An escape inside a string is copied as a pair, so the quote in \" does not end the string.
    if (json && c == '\\' && inString && i + 1 < m_text.size()) {
      out += m_text.substr(i, 2);
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace hosted
