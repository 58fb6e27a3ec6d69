// Makes a notification's file references absolute; see FileReferences.hpp.
#include "source/outbox/FileReferences.hpp"

#include <unistd.h>

#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/JsonText.hpp"
#include "source/outbox/OutboxJson.hpp"

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
}

}  // namespace

int AnchorFileReferences(std::string* payload, std::string* error) {
  CJsonValue root;
  std::string reason;
  // The channel's check reports what is wrong with the text itself.
  if (!CJsonValue::Parse(*payload, &root, &reason) || root.GetKind() != CJsonValue::kObject) return 0;
  bool changed = false;
  std::string out = "{";
  for (const auto& member : root.Members()) {
    std::string value = JsonText(member.second);
    if (EndsWith(member.first, "-file") && member.second.IsString()) {
      const std::string path = Absolute(member.second.Text());
      if (::access(path.c_str(), R_OK) != 0) {
        *error = "\"" + member.first + "\": cannot read " + path;
        return ORV_OUTBOX_BAD_PAYLOAD;
      }
      changed = changed || path != member.second.Text();
      value = JsonQuoted(path);
    }
    out += (out.size() > 1 ? "," : "") + JsonQuoted(member.first) + ":" + value;
  }
  if (changed) *payload = out + "}";
  return 0;
}
