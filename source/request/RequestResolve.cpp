/*
 * Turns a caller's JSON into a request that has passed Check. The starting point is a channel, a
 * destination URL or a config entry; the caller's keys are laid over it, then the URL is
 * completed, then title and body are placed, and Check comes last. The order matters, since each
 * step sees what the earlier ones set. Errors leave through a result code and one line of text,
 * and the label is set early so that a failure can still be named.
 */
#include "source/request/RequestResolve.hpp"

#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify_send.h"
#include "source/request/DestinationConfig.hpp"
#include "source/request/RequestText.hpp"
#include "source/request/UrlScheme.hpp"

namespace {

// Starts the request from the entry's URL, then adds the entry's keys. *url is set only on
// success, and the caller needs it for CompleteUrlRequest.
int FromConfig(const std::string& name, const std::string& configFile, ResolvedRequest* out, std::string* url,
               std::string* error) {
  out->label = name;
  const std::string path = DestinationConfigPath(configFile);
  std::vector<ConfiguredDestination> all;
  if (int rc = ReadDestinationConfig(path, !configFile.empty(), &all, error)) return rc;
  for (const ConfiguredDestination& d : all) {
    if (d.name != name) continue;
    // Whatever is wrong with an entry is wrong with the file: its line names it.
    std::string reason;
    auto where = [&](int line) {
      std::string text = path + ":" + std::to_string(line) + ": ";
      text += name;
      return text + ": ";
    };
    if (RequestFromUrl(d.url, &out->request, &reason) != 0) return *error = where(d.keyLines.at("url")) + reason, ORV_DEST_CONFIG;
    const nlohmann::json keys = nlohmann::json::parse(d.keysJson);
    for (const auto& member : keys.items()) {
      // Keys go in one at a time so that an error can be tied to the line of its key. With
      // fillOnly set, a key that contradicts the URL is refused, not allowed to replace it.
      nlohmann::json one = nlohmann::json::object();
      one[member.key()] = member.value();
      if (int rc = out->request.SetJsonObject(one, true, &reason)) {
        auto line = d.keyLines.find(member.key());
        *error = where(line != d.keyLines.end() ? line->second : d.line);
        *error += reason;
        // A conflict inside the entry is reported as a fault of the config; only running out of
        // memory keeps its own code.
        return rc == ORV_DEST_NO_MEMORY ? rc : ORV_DEST_CONFIG;
      }
    }
    *url = d.url;
    return 0;
  }
  *error = "no destination '" + name + "' in " + path;
  return ORV_DEST_UNKNOWN_NAME;
}

// A missing member and one of another type both give "", so callers that must refuse a wrong type
// test for it separately.
std::string StringMember(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

int ApplyMessage(const std::string& title, const std::string& body, CRequest* request, std::string* error) {
  const RequestChannel& spec = request->Spec();
  std::string text = body;
  if (spec.titleField != nullptr) {
    // A title that the request already holds wins over the notification's.
    if (!title.empty() && !request->Has(spec.titleField))
      if (int rc = request->Set(spec.titleField, title, error)) return rc;
  } else if (!title.empty()) {
    // Title "Disk full" and body "/var 98%" become "Disk full\n/var 98%"; a title alone becomes
    // the whole text without a line break.
    text = body.empty() ? title : title + "\n" + body;
  }
  if (spec.bodyField == nullptr || (text.empty() && title.empty() && body.empty())) return 0;
  const RequestField* field = FindRequestField(spec, spec.bodyField);
  if (field != nullptr && field->kind == FieldKind::kList && spec.titleField == nullptr && !title.empty() && !body.empty()) {
    // One binding (or item) per part, as "trap TITLE BODY" gives them.
    if (int rc = request->Set(spec.bodyField, title, error)) return rc;
    return request->Set(spec.bodyField, body, error);
  }
  // A single-valued body already set is kept, while a list gains the text as a further item.
  if (request->Has(spec.bodyField) && (field == nullptr || field->kind != FieldKind::kList)) return 0;
  return request->Set(spec.bodyField, text, error);
}

int ResolveRequest(const nlohmann::json& request, const std::string& configFile, ResolvedRequest* out,
                   std::string* error, CRequest::KeyStyle style) {
  if (!request.is_object()) return *error = "the request must be a JSON object", ORV_DEST_BAD_JSON;
  *out = ResolvedRequest();
  std::string url;  // the destination URL the request starts from, if any
  const std::string dest = StringMember(request, "dest"), channel = StringMember(request, "channel");
  if (request.contains("dest") && !request.at("dest").is_string()) return *error = "dest must be a string", ORV_DEST_BAD_JSON;
  if (!dest.empty() && !channel.empty()) return *error = "give dest or channel, not both", ORV_DEST_BAD_JSON;
  if (!channel.empty()) {
    const RequestAlias* alias = nullptr;
    const RequestChannel* spec = FindRequestChannel(channel, &alias);
    if (spec == nullptr) return *error = "no channel '" + channel + "'", ORV_DEST_UNKNOWN_SCHEME;
    out->request = CRequest(*spec);
    out->request.SetKeyStyle(style);
    // Presets go in before the caller's keys, and with a channel those keys may replace them:
    // "version=2c" yields to a "version" in the request.
    if (alias != nullptr)
      if (int rc = request_text::ApplyPresets(alias->presets, &out->request, error)) return rc;
    out->label = spec->name;
  } else if (dest.empty()) {
    return *error = "dest (a URL or a configured name) is missing", ORV_DEST_MISSING_FIELD;
  } else if (LooksLikeUrl(dest)) {
    // Error lines name the destination by its label: never with a secret in it.
    out->label = MaskedUnparsedUrl(dest);
    if (int rc = RequestFromUrl(dest, &out->request, error)) return rc;
    url = dest;
    out->label = MaskUrlPassword(dest);
    // Secrets outside the user information (a webhook's token in its path) are masked by
    // the scheme's own form of the URL.
    const std::string masked = UrlFromRequest(out->request, false);
    // The two forms differ only when the scheme has something to mask. If they are equal or empty,
    // the label from MaskUrlPassword stays.
    if (!masked.empty() && masked != UrlFromRequest(out->request, true)) out->label = masked;
  } else if (int rc = FromConfig(dest, configFile, out, &url, error)) {
    return rc;
  }
  // Errors raised from here on spell fields in the caller's style.
  out->request.SetKeyStyle(style);
  // With a destination, title and body are the notification's; with a channel they are
  // its own keys where it has them (a title goes where the channel takes one).
  auto isOwnKey = [&](const std::string& key) {
    return !channel.empty() && FindRequestField(out->request.Spec(), key) != nullptr;
  };
  nlohmann::json keys = nlohmann::json::object();
  for (const auto& member : request.items()) {
    const std::string& key = member.key();
    if (key == "dest" || key == "channel") continue;
    if ((key == "title" || key == "body") && !isOwnKey(key)) continue;
    keys[key] = member.value();
  }
  // With a destination, keys may only fill gaps or repeat the same value; with a channel they
  // replace what is there.
  if (int rc = out->request.SetJsonObject(keys, !dest.empty(), error)) return rc;
  // Has to follow the caller's keys, which may supply what the URL left open. For a channel, url
  // is empty and this is skipped.
  if (!url.empty())
    if (int rc = CompleteUrlRequest(url, &out->request, error)) return rc;
  // Without this test StringMember would turn a number given as title into "", and the text would
  // be lost silently.
  for (const char* key : {"title", "body"})
    if (request.contains(key) && !isOwnKey(key) && !request.at(key).is_string())
      return *error = std::string(key) + " must be a string", ORV_DEST_BAD_JSON;
  const std::string title = isOwnKey("title") ? "" : StringMember(request, "title");
  const std::string body = isOwnKey("body") ? "" : StringMember(request, "body");
  if (int rc = ApplyMessage(title, body, &out->request, error)) return rc;
  // Required fields can be judged only now, because title and body may have filled some of them.
  return out->request.Check(error);
}
