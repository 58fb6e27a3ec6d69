// Makes a request's file references absolute; see FileReferences.hpp.
#include "source/outbox/FileReferences.hpp"

#include <unistd.h>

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

// A secret's NAME_file, or a field whose row says it names a file.
bool IsFileReference(const CRequest& request, const std::string& key) {
  const RequestField* field = FindRequestField(request.Spec(), key);
  if (field != nullptr) return (field->flags & kFile) != 0;
  return EndsWith(key, "_file");  // the reference of a secret field
}

}  // namespace

int AnchorFileReferences(CRequest* request, std::string* error) {
  for (const std::string& key : request->Keys()) {
    // "Name: FILE" items: the path after the name.
    const RequestField* field = FindRequestField(request->Spec(), key);
    if (field != nullptr && (field->flags & kNamedFiles) != 0) {
      const std::vector<std::string> items = request->List(key);
      request->Clear(key);
      for (const std::string& item : items) {
        const size_t colon = item.find(':');
        const size_t start = colon == std::string::npos ? std::string::npos : item.find_first_not_of(' ', colon + 1);
        const std::string path = start == std::string::npos ? "" : Absolute(item.substr(start));
        if (path.empty() || ::access(path.c_str(), R_OK) != 0) {
          *error = "\"" + key + "\": cannot read ";
          *error += path;
          return ORV_OUTBOX_BAD_PAYLOAD;
        }
        std::string reason;
        if (request->Set(key, item.substr(0, colon) + ": " + path, &reason) != 0) return *error = reason, ORV_OUTBOX_BAD_PAYLOAD;
      }
      continue;
    }
    if (!IsFileReference(*request, key)) continue;
    const std::string path = Absolute(request->Text(key));
    if (::access(path.c_str(), R_OK) != 0) {
      *error = "\"" + key + "\": cannot read ";
      *error += path;
      return ORV_OUTBOX_BAD_PAYLOAD;
    }
    std::string reason;
    if (request->Set(key, path, &reason) != 0) return *error = reason, ORV_OUTBOX_BAD_PAYLOAD;
  }
  return 0;
}
