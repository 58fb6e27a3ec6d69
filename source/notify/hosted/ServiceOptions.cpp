/*
 * Looks up option values and resolves secrets from the first form given: inline, then the
 * environment variable, then the file. A form that is given but fails ends the search with an
 * error instead of falling through to the next.
 */
#include "source/notify/hosted/ServiceOptions.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "orvnotify/orvnotify_web.h"

namespace hosted {

namespace {
// A secret file is small; a larger one is a wrong path, not a key.
constexpr std::streamoff kMaxSecretFile = 64 * 1024;

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

std::string ServiceOptions::Get(const std::string& name, const std::string& fallback) const {
  // The fallback stands in for an absent name only; one given with an empty value returns that
  // empty value.
  auto it = m_values.find(name);
  return it == m_values.end() ? fallback : it->second;
}

bool ServiceOptions::HasSecret(const std::string& name) const {
  return Has(name) || Has(name + "_file") || Has(name + "_env");
}

int ServiceOptions::Secret(const std::string& name, std::string* value, std::string* error) const {
  // An inline value is taken as it stands, even empty, unlike the two forms below.
  if (Has(name)) {
    *value = Get(name);
    return 0;
  }
  if (Has(name + "_env")) {
    const std::string variable = Get(name + "_env");
    const char* text = std::getenv(variable.c_str());
    if (text == nullptr || *text == '\0') {
      *error = name + "_env: the variable " + variable + " is not set";
      return ORV_WEB_NO_SECRET;
    }
    *value = text;
    return 0;
  }
  if (Has(name + "_file")) {
    const std::string path = Get(name + "_file");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      *error = name + "_file: cannot read " + path;
      return ORV_WEB_NO_SECRET;
    }
    // The size is measured before reading, so a huge file is never loaded; a failed tellg gives -1
    // and is refused too.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    if (size < 0 || size > kMaxSecretFile) {
      *error = name + "_file: " + path + " is not a secret file";
      return ORV_WEB_NO_SECRET;
    }
    std::ostringstream content;
    content << file.rdbuf();
    std::string text = content.str();
    // The order matters for a CRLF ending: "abc\r\n" loses both characters, while "abc\n\n" keeps
    // one line feed.
    if (EndsWith(text, "\n")) text.pop_back();
    if (EndsWith(text, "\r")) text.pop_back();
    if (text.empty()) {
      *error = name + "_file: " + path + " is empty";
      return ORV_WEB_NO_SECRET;
    }
    *value = text;
    return 0;
  }
  *error = name + " is missing";
  return ORV_WEB_NO_SECRET;
}

// Exact, case-sensitive names; the _file and _env forms do not match.
bool IsSecretOption(const std::string& name) {
  static const char* const kSecrets[] = {"secret",       "client_secret", "token",         "password",
                                         "access_token", "key_password",  "proxy_password"};
  for (const char* secret : kSecrets)
    if (name == secret) return true;
  return false;
}

}  // namespace hosted
