/*
 * Converts between a request's fields and a service URL, with a HostedShape saying which field
 * fills which URL part. ParseHostedUrl goes from URL text to fields. ServiceUrlOf goes back, and
 * validation, delivery, formatting and the ordering key are built on it. Its withSecrets flag
 * decides whether secrets are read, which can fail, or masked, which cannot. For delivery the
 * rebuilt URL goes to the shape's maker, and the service it makes is passed to Deliver.
 */
#include "source/notify/hosted/HostedRequest.hpp"

#include <algorithm>
#include <cstring>

#include "orvnotify/orvnotify_send.h"
#include "orvnotify/orvnotify_web.h"
#include "source/notify/hosted/ServiceCall.hpp"

namespace hosted {

namespace {

// Fields of the notification itself and the scheme's flag, not options of the URL.
const char* const kNotificationFields[] = {"title", "body", "secure"};
// The field of a target's own query text (Teams, JSON webhooks).
const char kQueryField[] = "query";

bool IsNotificationField(const std::string& name) {
  for (const char* field : kNotificationFields)
    if (name == field) return true;
  return false;
}

// A name missing from the request's field table counts as not secret.
bool IsSecretField(const CRequest& request, const std::string& name) {
  const RequestField* field = FindRequestField(request.Spec(), name);
  return field != nullptr && (field->flags & kSecret) != 0;
}

bool IsListField(const CRequest& request, const std::string& name) {
  const RequestField* field = FindRequestField(request.Spec(), name);
  return field != nullptr && field->kind == FieldKind::kList;
}

// A secret as shown: what comes before a colon stays (a bot's id), the rest is masked.
std::string MaskedPart(const std::string& value) {
  const size_t colon = value.find(':');
  return colon == std::string::npos ? kMask : value.substr(0, colon + 1) + kMask;
}

// The URL parts a shape fills from the request, in order; "host" stands for host and port.
std::vector<std::string> PartFields(const HostedShape& shape) {
  // ServiceUrlOf leaves these names out of the options it writes, so a part is not repeated in the
  // query. For host and path the list is host, path, port, query.
  std::vector<std::string> parts;
  for (const char* field : {shape.userField, shape.authorityField, shape.segmentFields[0], shape.segmentFields[1]})
    if (field != nullptr) parts.emplace_back(field);
  if (std::find(parts.begin(), parts.end(), "host") != parts.end()) parts.emplace_back("port");
  if (std::find(parts.begin(), parts.end(), "path") != parts.end()) parts.emplace_back(kQueryField);
  return parts;
}

// A field's value for the service URL: a secret read (or masked), else its text.
bool PartValue(const CRequest& request, const std::string& name, bool withSecrets, std::string* value,
               std::string* error) {
  if (!IsSecretField(request, name)) {
    *value = request.Text(name);
    return true;
  }
  // Masking reads no secret and cannot fail. An inline value 123:abc shows as 123: and the mask,
  // an absent one as the mask alone.
  if (!withSecrets) {
    *value = request.Has(name) ? MaskedPart(request.Text(name)) : std::string(kMask);
    return true;
  }
  return request.Secret(name, value, error);
}

}  // namespace

// Fields are set in URL order: scheme flag, user, authority, path segments, options. The first
// refusal ends the parse, and out may by then hold the fields set before it.
int ParseHostedUrl(const HostedShape& shape, const std::string& text, CRequest* out, std::string* error) {
  ServiceURL url;
  if (!ParseServiceURL(text, &url, error)) return ORV_DEST_BAD_URL;
  if (shape.secureScheme != nullptr && url.scheme == shape.secureScheme)
    if (int rc = out->Set("secure", "1", error)) return rc;
  // The comma expression stores the message first and then returns the code.
  if (url.hasUser && shape.userField == nullptr) return *error = "the URL takes no user part", ORV_DEST_BAD_URL;
  if (url.hasUser && !url.user.empty())
    if (int rc = out->Set(shape.userField, url.user, error)) return rc;
  if (!url.authority.empty()) {
    if (shape.authorityField == nullptr) return *error = "the URL takes no host", ORV_DEST_BAD_URL;
    // The name "host" is special: the authority is split into two fields, and a port of 0 means
    // none was given, so the port field stays unset. Any other name takes the authority whole.
    if (std::strcmp(shape.authorityField, "host") == 0) {
      std::string host;
      int port = 0;
      if (!SplitHostPort(url.authority, &host, &port))
        return *error = "the host (and port) '" + url.authority + "' cannot be read", ORV_DEST_BAD_URL;
      if (int rc = out->Set("host", host, error)) return rc;
      if (port > 0)
        if (int rc = out->Set("port", std::to_string(port), error)) return rc;
    } else if (int rc = out->Set(shape.authorityField, url.authority, error)) {
      return rc;
    }
  }
  size_t next = 0;
  for (const char* field : shape.segmentFields) {
    // A URL with fewer segments than the shape leaves the later fields unset; that is no error
    // here.
    if (field == nullptr || next >= url.segments.size()) break;
    // The path field swallows the remaining segments, put back together by PathText, so nothing
    // can follow it.
    if (std::strcmp(field, "path") == 0) {
      ServiceURL path;
      path.segments.assign(url.segments.begin() + static_cast<long>(next), url.segments.end());
      next = url.segments.size();
      if (int rc = out->Set("path", path.PathText(), error)) return rc;
      break;
    }
    const bool list = IsListField(*out, field);
    // A list field gets one Set for each remaining segment. A plain field takes one segment, and
    // next is advanced by hand because break skips the loop's own step.
    for (; next < url.segments.size(); ++next) {
      if (int rc = out->Set(field, url.segments[next], error)) return rc;
      if (!list) {
        ++next;
        break;
      }
    }
  }
  // With two plain fields, /a/b/c leaves next at 2 of 3 segments and is refused.
  if (next < url.segments.size()) return *error = "the URL's path has more parts than it takes", ORV_DEST_BAD_URL;
  std::vector<std::pair<std::string, std::string>> target;
  for (const auto& option : url.query) {
    std::string ignored;
    // Each option is tried on a scratch request first, so a refusal leaves out untouched. If the
    // table has a query field, refused options are collected for the target's own query; if not,
    // the Set below reports the error.
    CRequest probe(out->Spec());
    const bool ours = probe.Set(option.first, option.second, &ignored) == 0;
    if (!ours && FindRequestField(out->Spec(), kQueryField) != nullptr) {
      target.push_back(option);
      continue;
    }
    if (int rc = out->Set(option.first, option.second, error)) return rc;
  }
  // Without this guard a URL that has no target options would still set the query field. substr(1)
  // drops the first character of QueryText, and ServiceUrlOf supplies a "?" again before parsing
  // the text.
  if (!target.empty())
    if (int rc = out->Set(kQueryField, QueryText(target).substr(1), error)) return rc;
  return 0;
}

// The inverse of ParseHostedUrl. Parts named by the shape are filled first, then the remaining
// keys become options, and the target's own query comes last. With withSecrets false it returns 0
// in every case, which DestinationOfHosted and the fallback in FormatHostedUrl rely on.
int ServiceUrlOf(const HostedShape& shape, const CRequest& request, bool withSecrets, ServiceURL* url,
                 std::string* error) {
  *url = ServiceURL();
  url->scheme = shape.secureScheme != nullptr && request.Flag("secure") ? shape.secureScheme : shape.scheme;
  std::string value;
  // When secrets are wanted the user field is looked up even if Has denies it, so a missing
  // required secret can be reported. In the masked form an absent user is left out instead of
  // being shown as a mask.
  if (shape.userField != nullptr && (request.Has(shape.userField) || withSecrets)) {
    if (!PartValue(request, shape.userField, withSecrets, &value, error)) return ORV_WEB_NO_SECRET;
    url->hasUser = !value.empty();
    url->user = value;
  }
  if (shape.authorityField != nullptr) {
    if (std::strcmp(shape.authorityField, "host") == 0) {
      url->authority = AuthorityOf(request.Text("host"), request.Has("port") ? static_cast<int>(request.Number("port")) : 0);
    } else {
      if (!PartValue(request, shape.authorityField, withSecrets, &value, error)) return ORV_WEB_NO_SECRET;
      url->authority = value;
    }
  }
  for (const char* field : shape.segmentFields) {
    if (field == nullptr) break;
    if (std::strcmp(field, "path") == 0) {
      ServiceURL path;
      std::string ignored;
      // The stored path is text, so it is parsed behind a dummy scheme and host to split it into
      // segments as ParseHostedUrl got them.
      ParseServiceURL("x://h" + request.Text("path"), &path, &ignored);
      url->segments.insert(url->segments.end(), path.segments.begin(), path.segments.end());
      continue;
    }
    if (IsListField(request, field)) {
      // Each item becomes a segment of its own, mirroring the one Set per segment in parsing.
      for (const std::string& item : request.List(field)) url->segments.push_back(item);
      continue;
    }
    if (!PartValue(request, field, withSecrets, &value, error)) return ORV_WEB_NO_SECRET;
    url->segments.push_back(value);
  }
  const std::vector<std::string> parts = PartFields(shape);
  for (const std::string& key : request.Keys()) {
    // A secret by reference (NAME_file, NAME_env) stands for its field.
    std::string name = CRequest::Canonical(key);
    for (const char* suffix : {"_file", "_env"}) {
      const size_t n = std::strlen(suffix);
      // The suffix is cut only when the rest names a secret field: token_file becomes token if
      // token is secret, while an ordinary field that happens to end in _file keeps its name.
      if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0 && IsSecretField(request, name.substr(0, name.size() - n)))
        name.erase(name.size() - n);
    }
    // Runs after the suffix is cut, so token_file is also skipped when token is already a URL
    // part. The secure flag is skipped because the scheme carries it.
    if (IsNotificationField(name) || std::find(parts.begin(), parts.end(), name) != parts.end()) continue;
    if (!withSecrets && name != CRequest::Canonical(key)) {
      url->query.emplace_back(CRequest::Canonical(key), request.Text(key));  // the reference, not the secret
      continue;
    }
    // With secrets wanted, a reference such as token_file ends up as token with the value read, so
    // the service's maker never sees the reference form.
    if (!PartValue(request, name, withSecrets, &value, error)) return ORV_WEB_NO_SECRET;
    url->query.emplace_back(name, value);
  }
  // Added after the named options, so the target's pairs keep their order among themselves.
  if (request.Has(kQueryField)) {
    ServiceURL target;
    std::string ignored;
    ParseServiceURL("x://h/?" + request.Text(kQueryField), &target, &ignored);
    url->query.insert(url->query.end(), target.query.begin(), target.query.end());
  }
  return 0;
}

std::string FormatHostedUrl(const HostedShape& shape, const CRequest& request, bool withSecrets,
                            std::vector<std::string>* written) {
  ServiceURL url;
  std::string error;
  // A secret that cannot be read does not stop formatting: the URL is built again in masked form,
  // which starts from an empty ServiceURL and so drops the half-built one.
  if (ServiceUrlOf(shape, request, withSecrets, &url, &error) != 0) ServiceUrlOf(shape, request, false, &url, &error);
  // Reports the keys the URL stands for. Title and body are not in it, while secure is, through
  // the scheme.
  for (const std::string& key : request.Keys())
    if (!IsNotificationField(key) || key == "secure") written->push_back(key);
  return url.Text();
}

// Builds the service as a delivery would and then drops it; nothing is sent. Secrets are read
// here, so one that cannot be read fails validation with ORV_WEB_NO_SECRET.
int ValidateHosted(const HostedShape& shape, const CRequest& request, std::string* error) {
  Severity severity;
  for (const char* field : {"severity", "min_severity"})
    if (!ParseSeverity(request.Text(field, "info"), &severity))
      return *error = std::string(field) + " is info, warning, error or critical", ORV_DEST_BAD_FIELD;
  ServiceURL url;
  if (int rc = ServiceUrlOf(shape, request, true, &url, error)) return rc;
  std::unique_ptr<HostedService> service;
  return shape.make(url, OptionsOf(url), &service, error);
}

int DeliverHosted(const HostedShape& shape, const CRequest& request, const DeliveryContext& context,
                  DeliveryOutcome* outcome) {
  Severity severity = Severity::kInfo;
  Severity minimum = Severity::kInfo;
  ParseSeverity(request.Text("severity", "info"), &severity);
  ParseSeverity(request.Text("min_severity", "info"), &minimum);
  // Decided before any secret is read or service made, so a notification that is left out cannot
  // fail on a bad destination. A warning with min_severity error ends here.
  if (!Takes(minimum, severity)) {
    outcome->detail = std::string("left out: ") + SeverityName(severity) + " is below min_severity " +
                      SeverityName(minimum);
    return outcome->code = ORV_WEB_LEFT_OUT;
  }
  ServiceURL url;
  std::string error;
  std::unique_ptr<HostedService> service;
  // The URL is rebuilt on each call, so a secret kept by reference is looked up anew for every
  // attempt.
  int code = ServiceUrlOf(shape, request, true, &url, &error);
  if (code == 0) code = shape.make(url, OptionsOf(url), &service, &error);
  if (code != 0) {
    outcome->detail = error;
    return outcome->code = code;
  }
  Notification notification = Notification::Make(request.Text("title"), request.Text("body"), severity);
  // Replaces the id that Make gave, so a repeated attempt at the same item carries the same id.
  if (!context.notificationId.empty()) notification.id = context.notificationId;
  DeliveryResult result;
  code = Deliver(*service, notification, &result);
  outcome->status = result.status;
  // Seconds become milliseconds, 2 giving 2000. Zero and the -1 that stands for no wait leave the
  // outcome's field alone.
  if (result.retryAfterS > 0) outcome->retryAfterMs = result.retryAfterS * 1000;
  if (code != 0) outcome->detail = result.text;
  return outcome->code = code;
}

// Dropping the query keeps options out of the key: requests that differ only in, say, timeout
// share one key and are ordered together.
std::string DestinationOfHosted(const HostedShape& shape, const CRequest& request) {
  ServiceURL url;
  std::string error;
  ServiceUrlOf(shape, request, false, &url, &error);
  url.query.clear();
  return url.Text();
}

}  // namespace hosted
