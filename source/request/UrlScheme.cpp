/*
 * Converts between destination URLs and channel requests through a list of registered schemes.
 * RequestFromUrl splits the text, finds the scheme and its channel, starts a fresh request and
 * lets the scheme's own parse or ParseShapedUrl fill it. UrlFromRequest goes the other way with
 * the first registered scheme whose channel and selector fit. The list holds pointers filled in by
 * UrlSchemeRegistration objects, so a scheme must outlive its lookups. CompleteUrlRequest is a
 * separate step, for when the caller has added its remaining keys.
 */
#include "source/request/UrlScheme.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify_send.h"
#include "source/request/RequestText.hpp"

namespace {

// A function-local static is built on first use, so registrations that run during static
// initialisation in other source files find it ready, whatever their order.
std::vector<const UrlScheme*>& SchemeList() {
  static std::vector<const UrlScheme*> list;
  return list;
}

// Splits without percent-decoding: "a=1&b" gives (a, 1) and (b, 1). Null gives no pairs.
std::vector<std::pair<std::string, std::string>> Pairs(const char* text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string rest = text != nullptr ? text : "";
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string pair = rest.substr(0, amp);
    rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
    const size_t eq = pair.find('=');
    pairs.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "1" : pair.substr(eq + 1));
  }
  return pairs;
}

// All pairs must match. A null selector has none, so it holds for any request.
bool Holds(const CRequest& request, const char* selector) {
  for (const auto& p : Pairs(selector))
    if (request.Text(p.first) != p.second) return false;
  return true;
}

// RequestFromUrl puts the scheme in front: "smtp: URLs take no path".
int Refuse(const char* part, std::string* error) {
  *error = std::string("URLs take no ") + part;
  return ORV_DEST_BAD_URL;
}

// A value that a query option or the path gives, as written: a list field takes items
// separated by ',' (an item's own comma is written %2C), each percent-decoded.
int SetPart(CRequest* out, const std::string& key, const std::string& raw, std::string* error) {
  // The row decides how the text is read. A key without a row is passed on as one value, which
  // leaves the answer to Set.
  const RequestField* f = FindRequestField(out->Spec(), CRequest::Canonical(key));
  std::string value;
  if (f == nullptr || f->kind != FieldKind::kList) {
    PercentDecode(raw, &value);
    return out->Set(key, value, error);
  }
  size_t start = 0;
  // Splitting comes before decoding, so an encoded comma stays inside its item: "a%2Cb,c" gives
  // "a,b" and "c". Each item is a Set call of its own and empty items are skipped; a refusal
  // leaves the earlier items in the request.
  for (;;) {
    const size_t comma = raw.find(',', start);
    PercentDecode(raw.substr(start, comma == std::string::npos ? std::string::npos : comma - start), &value);
    if (!value.empty())
      if (int rc = out->Set(key, value, error)) return rc;
    if (comma == std::string::npos) return 0;
    start = comma + 1;
  }
}

}  // namespace

// Stores the address, not a copy: the scheme should be a static object, not a temporary.
UrlSchemeRegistration::UrlSchemeRegistration(const UrlScheme& scheme) { SchemeList().push_back(&scheme); }

const std::vector<const UrlScheme*>& UrlSchemes() { return SchemeList(); }

// The comparison is exact, so CompleteUrlRequest and MaskedUnparsedUrl lower-case the name before
// they ask.
const UrlScheme* FindUrlScheme(const std::string& scheme) {
  for (const UrlScheme* s : SchemeList())
    if (scheme == s->scheme) return s;
  return nullptr;
}

int ParseShapedUrl(const UrlScheme& scheme, const DestinationUrl& url, const std::string& /*text*/, CRequest* out,
                   std::string* error) {
  // Parts the scheme has no field for are refused before the first Set, so these refusals leave
  // the request untouched.
  if (url.hasUser && scheme.userField == nullptr) return Refuse("user name", error);
  if (url.hasPassword && scheme.passwordField == nullptr) return Refuse("password", error);
  if (!url.host.empty() && scheme.hostField == nullptr) return Refuse("host", error);
  if (url.port != 0 && scheme.portField == nullptr) return Refuse("port", error);
  if (!url.path.empty() && scheme.pathField == nullptr)
    return Refuse(("path ('/" + url.rawPath + "'): options go after '?'").c_str(), error);
  if (url.hasUser && !url.user.empty())
    if (int rc = out->Set(scheme.userField, url.user, error)) return rc;
  // An empty password is still set, unlike an empty user name, which the step above drops.
  if (url.hasPassword)
    if (int rc = out->Set(scheme.passwordField, url.password, error)) return rc;
  if (!url.host.empty())
    if (int rc = out->Set(scheme.hostField, url.host, error)) return rc;
  if (url.port != 0)
    if (int rc = out->Set(scheme.portField, std::to_string(url.port), error)) return rc;
  // The raw path is used because SetPart must see the commas before decoding.
  if (!url.path.empty())
    if (int rc = SetPart(out, scheme.pathField, url.rawPath, error)) return rc;
  // query and rawValues run in parallel: the name comes from one, the undecoded value from the
  // other.
  for (size_t i = 0; i < url.query.size(); ++i) {
    const std::string& name = url.query[i].first;
    const RequestField* f = FindRequestField(out->Spec(), CRequest::Canonical(name));
    // Has also sees what the authority and the path set, so a port after the host together with a
    // "port" option is refused if portField is "port". List fields may repeat and collect items.
    if (out->Has(name) && (f == nullptr || f->kind != FieldKind::kList)) {
      *error = "'" + name + "' is given twice";
      return ORV_DEST_BAD_URL;
    }
    if (int rc = SetPart(out, name, url.rawValues[i], error)) return rc;
  }
  // Presets come last and only fill gaps. Set any earlier, they would make a query option for the
  // same key look as if it were given twice.
  for (const auto& preset : Pairs(scheme.presets))
    if (!out->Has(preset.first))
      if (int rc = out->Set(preset.first, preset.second, error)) return rc;
  return 0;
}

// Writes the authority, the path, the remaining keys and at last the deviations from the presets.
// *written grows along the way: it keeps a key from being written twice and tells the caller what
// the URL carries.
std::string FormatShapedUrl(const UrlScheme& scheme, const CRequest& request, bool withSecrets,
                            std::vector<std::string>* written) {
  auto take = [&](const char* field) -> std::string {
    if (field == nullptr || !request.Has(field)) return "";
    written->push_back(field);
    return request.Text(field);
  };
  const std::string user = take(scheme.userField);
  // Keeps a password that is set but empty apart from one that is absent; the text alone is "" for
  // both.
  const bool withPassword = scheme.passwordField != nullptr && request.Has(scheme.passwordField);
  const std::string password = take(scheme.passwordField);
  const std::string host = take(scheme.hostField);
  unsigned port = 0;
  if (scheme.portField != nullptr) {
    const std::string effective = request.Text(scheme.portField);
    std::string preset;
    for (const auto& p : Pairs(scheme.presets))
      if (p.first == scheme.portField) preset = p.second;
    // A port that was set is always written. One that was not is written only if its effective
    // value differs from the preset: with preset 465, an effective 587 appears and 465 is left
    // out.
    if (request.Has(scheme.portField) || (!effective.empty() && effective != preset)) {
      port = static_cast<unsigned>(std::stoul(effective));
      written->push_back(scheme.portField);
    }
  }
  std::string url = std::string(scheme.scheme) + "://" + UrlAuthority(user, password, withPassword, host, port) + "/";
  if (scheme.pathField != nullptr && request.Has(scheme.pathField)) {
    std::string path;
    // Items are encoded one by one and joined with plain commas, the separators SetPart splits at.
    for (const std::string& item : request.List(scheme.pathField))
      path += (path.empty() ? "" : ",") + PercentEncode(item, "@:;");
    url += path;
    written->push_back(scheme.pathField);
  }
  std::string query;
  auto option = [&](const std::string& key, const std::string& value) {
    query += (query.empty() ? "?" : "&") + key + "=" + value;
    written->push_back(key);
  };
  // The title and the body are the notification's, not the destination's: they stay out.
  const RequestChannel& spec = request.Spec();
  auto isMessage = [&](const std::string& key) {
    return (spec.titleField != nullptr && key == spec.titleField) || (spec.bodyField != nullptr && key == spec.bodyField);
  };
  for (const std::string& key : request.Keys()) {
    if (std::find(written->begin(), written->end(), key) != written->end() || isMessage(key)) continue;
    const RequestField* f = FindRequestField(request.Spec(), key);
    // The whole value is replaced, so neither its length nor its number of items shows. The key
    // still counts as written.
    if (f != nullptr && (f->flags & kSecret) != 0 && !withSecrets) {
      option(key, "****");
      continue;
    }
    std::string value;
    for (const std::string& item : request.List(key)) value += (value.empty() ? "" : ",") + PercentEncode(item, "@:/;");
    option(key, value);
  }
  // What the scheme would set by itself but this request sets otherwise.
  for (const auto& preset : Pairs(scheme.presets)) {
    // Without this step, reading the URL back would apply the preset: for "tls=implicit", a
    // request whose effective tls is "starttls" needs that in the query.
    if (std::find(written->begin(), written->end(), preset.first) != written->end()) continue;
    const std::string effective = request.Text(preset.first);
    if (effective != preset.second && !effective.empty()) option(preset.first, PercentEncode(effective));
  }
  // The authority was built with the real password, so the masked form is made here, on the
  // finished text.
  return withSecrets ? url + query : MaskUrlPassword(url + query);
}

// Only the part before "://" matters, and text without it is taken whole as the name. An unknown
// scheme, or one without a complete function, gives 0.
int CompleteUrlRequest(const std::string& text, CRequest* request, std::string* error) {
  std::string name = text.substr(0, text.find("://"));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const UrlScheme* scheme = FindUrlScheme(name);
  return scheme != nullptr && scheme->complete != nullptr ? scheme->complete(request, error) : 0;
}

std::string MaskedUnparsedUrl(const std::string& text) {
  const size_t sep = text.find("://");
  if (sep == std::string::npos) return text;
  std::string name = text.substr(0, sep);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const UrlScheme* scheme = FindUrlScheme(name);
  // Checked before the generic masking, which knows only the usual places for a password.
  if (scheme != nullptr && scheme->parse != nullptr) return text.substr(0, sep + 3) + "****";
  const RequestChannel* channel = scheme != nullptr ? FindRequestChannel(scheme->channel) : nullptr;
  std::string masked = MaskUrlPassword(text);
  const size_t mark = masked.find('?');
  if (mark == std::string::npos) return masked;
  // An unknown scheme's options are unknown: none of their values is shown.
  std::string out = masked.substr(0, mark);
  for (const auto& pair : Pairs(masked.substr(mark + 1).c_str())) {
    std::string key;
    // The name is decoded for the lookup only, so a percent-encoded spelling still finds its row;
    // the output keeps the name as written.
    if (!PercentDecode(pair.first, &key)) key = pair.first;
    const RequestField* field = channel != nullptr ? FindRequestField(*channel, key) : nullptr;
    const bool secret = channel == nullptr || (field != nullptr && (field->flags & kSecret) != 0);
    // While out still has length mark nothing was added, so the first option gets "?" and later
    // ones "&". An option without '=' comes out with "=1", as Pairs reads it, unless it is masked.
    out += (out.size() == mark ? "?" : "&") + pair.first + "=" + (secret ? "****" : pair.second);
  }
  return out;
}

int RequestFromUrl(const std::string& text, CRequest* out, std::string* error) {
  DestinationUrl url;
  if (!ParseDestinationUrl(text, &url, error)) {
    // A scheme with a parse of its own reads what the generic form cannot (the ":" of a
    // bot token where a port would be).
    std::string name = text.substr(0, text.find("://"));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const UrlScheme* own = FindUrlScheme(name);
    // For schemes without a parse of their own, the error from ParseDestinationUrl stands.
    if (own == nullptr || own->parse == nullptr || text.find("://") == std::string::npos) return ORV_DEST_BAD_URL;
    // Drops whatever the failed parse left behind. The scheme's parse gets only the name in url
    // and has to read the rest from text.
    url = DestinationUrl();
    url.scheme = name;
  }
  const UrlScheme* scheme = FindUrlScheme(url.scheme);
  if (scheme == nullptr) {
    *error = "no channel has the URL scheme '" + url.scheme + "' (orvnotify send --help lists them)";
    return ORV_DEST_UNKNOWN_SCHEME;
  }
  const RequestChannel* channel = FindRequestChannel(scheme->channel);
  // A scheme can be registered while its channel is not; that gets the same code as an unknown
  // scheme, with its own message.
  if (channel == nullptr) {
    *error = "the channel " + std::string(scheme->channel) + " of '" + url.scheme + "' is not built in";
    return ORV_DEST_UNKNOWN_SCHEME;
  }
  *out = CRequest(*channel);
  // The request has just been replaced by an empty one for this channel, so keys set before the
  // call are gone; callers add theirs afterwards.
  const int rc = scheme->parse != nullptr ? scheme->parse(*scheme, url, text, out, error)
                                          : ParseShapedUrl(*scheme, url, text, out, error);
  if (rc != 0) *error = std::string(url.scheme) + ": " + *error;
  return rc;
}

std::string UrlFromRequest(const CRequest& request, bool withSecrets, std::string* rest) {
  // Registration order decides between schemes of one channel, so one with a null selector hides
  // those registered after it.
  for (const UrlScheme* scheme : SchemeList()) {
    if (request.Channel() != scheme->channel || !Holds(request, scheme->selector)) continue;
    std::vector<std::string> written;
    std::string url = scheme->format != nullptr ? scheme->format(*scheme, request, withSecrets, &written)
                                                      : FormatShapedUrl(*scheme, request, withSecrets, &written);
    if (rest != nullptr) {
      nlohmann::json all, left = nlohmann::json::object();
      std::string error;
      // Keys not named in written are copied to left. If ToJson fails, left stays empty and *rest
      // becomes "{}".
      if (request.ToJson(!withSecrets, false, &all, &error) == 0)
        for (const auto& member : all.items())
          if (std::find(written.begin(), written.end(), member.key()) == written.end()) left[member.key()] = member.value();
      *rest = left.dump();
    }
    return url;
  }
  // Also reached when the channel has schemes but no selector holds; *rest is then not touched.
  return "";
}
