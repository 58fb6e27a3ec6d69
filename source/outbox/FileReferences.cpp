// Makes a request's file references absolute; see FileReferences.hpp.
#include "source/outbox/FileReferences.hpp"

#include <unistd.h>

#include <vector>

#include "orvnotify/orvnotify_outbox.h"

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

// Where a value of a key names its file, as its row says.
enum class Form {
  kNone,
  kPath,       // the whole value (a secret's NAME_file too)
  kAfterName,  // "Name: FILE"
  kAfterAt,    // "@FILE"; a value without the '@' names no file
};

Form FormOf(const CRequest& request, const std::string& key) {
  const RequestField* field = FindRequestField(request.Spec(), key);
  if (field == nullptr) return EndsWith(key, "_file") ? Form::kPath : Form::kNone;  // the reference of a secret field
  if ((field->flags & kNamedFiles) != 0) return Form::kAfterName;
  if ((field->flags & kAtFile) != 0) return Form::kAfterAt;
  if ((field->flags & kFile) != 0) return Form::kPath;
  return Form::kNone;
}

// value with its file made absolute in *anchored; false with the reason when the file
// cannot be read.
bool Anchor(const std::string& key, Form form, const std::string& value, std::string* anchored, std::string* error) {
  std::string before;
  size_t start = 0;
  if (form == Form::kAfterAt) {
    if (value.empty() || value[0] != '@') return *anchored = value, true;
    before = "@";
    start = 1;
  } else if (form == Form::kAfterName) {
    const size_t colon = value.find(':');
    start = colon == std::string::npos ? value.size() : value.find_first_not_of(' ', colon + 1);
    if (start == std::string::npos) start = value.size();
    before = value.substr(0, colon) + ": ";
  }
  const std::string given = value.substr(start);
  *error = "\"" + key + "\": ";
  if (given == "-") return *error += "standard input cannot be queued: give a file", false;
  const std::string path = Absolute(given);
  if (given.empty() || ::access(path.c_str(), R_OK) != 0) {
    *error += "cannot read " + (given.empty() ? value : given);
    if (path != given) *error += " (" + path + ")";
    return false;
  }
  error->clear();
  *anchored = before + path;
  return true;
}

}  // namespace

int AnchorFileReferences(CRequest* request, std::string* error) {
  for (const std::string& key : request->Keys()) {
    const Form form = FormOf(*request, key);
    if (form == Form::kNone) continue;
    // A list (attachments, header files) is anchored item by item.
    const RequestField* field = FindRequestField(request->Spec(), key);
    const bool list = field != nullptr && field->kind == FieldKind::kList;
    const std::vector<std::string> values = list ? request->List(key) : std::vector<std::string>{request->Text(key)};
    if (list) request->Clear(key);
    for (const std::string& value : values) {
      std::string anchored, reason;
      if (!Anchor(key, form, value, &anchored, error)) return ORV_OUTBOX_BAD_PAYLOAD;
      if (request->Set(key, anchored, &reason) != 0) return *error = reason, ORV_OUTBOX_BAD_PAYLOAD;
    }
  }
  return 0;
}
