// Hosted services as destinations of the request model: each service's folder holds a
// *Request.cpp with its field table (the common rows of ORV_HOSTED_FIELDS and the parts
// of its URL), a HostedShape that says which URL part fills which field, and the channel
// and URL scheme registrations made from them:
//
//   const RequestField kFields[] = {ORV_HOSTED_FIELDS,
//       {"team", K::kText, kRequired | kHidden, ...}, {"token", K::kText, kRequired | kSecret, ...}};
//   const HostedShape kShape{MakeSlackService, "slack", nullptr, nullptr, "team", {"hook", "token"}};
//   using Glue = HostedGlue<kShape>;
//   const RequestChannel kChannel{"slack", "...", kFields, FieldCount(kFields), "title", "body",
//                                 Glue::Validate, Glue::Deliver, Glue::Destination};
//   const UrlScheme kScheme{"slack", "slack", "...", "slack://T/B/X", nullptr, ..., Glue::Parse, Glue::Format};
//
// The request keeps every secret part of the URL in a secret field, so a queued item
// holds NAME_file or NAME_env references, never the token; delivery writes the service
// URL back with the secrets read and hands it to the service's maker.
#pragma once

#include <string>
#include <vector>

#include "source/notify/hosted/ServiceFactory.hpp"
#include "source/request/DestinationUrl.hpp"
#include "source/request/ProxyFields.hpp"
#include "source/request/Request.hpp"
#include "source/request/UrlScheme.hpp"

namespace hosted {

struct HostedShape {
  ServiceMaker make;
  const char* scheme;        // "ntfy"
  const char* secureScheme;  // "ntfys" (the "secure" field set), or null
  const char* userField;     // the part before "@", or null
  // The authority as one field (a token), "host" for host and port fields, or null.
  const char* authorityField;
  // The path segments in order: a list field takes the rest, "path" the whole path; null
  // ends the list.
  const char* segmentFields[2];
};

// The rows every hosted service's table starts with: title, body, severity,
// min_severity, base, timeout, cacert, cert, key, the proxy's rows (as the web
// channel's) and the hidden secure flag.
#define ORV_HOSTED_FIELDS                                                                                          \
  {"title", FieldKind::kText, kOptional, nullptr, 0, nullptr, 't', "TITLE", "the notification's title"},           \
      {"body", FieldKind::kText, kOptional, nullptr, 0, nullptr, 'b', "BODY", "its text"},                         \
      {"severity", FieldKind::kChoice, kOptional, "info", 0, "info|warning|error|critical", 0, "LEVEL",            \
       "info, warning, error or critical (default info)"},                                                         \
      {"min_severity", FieldKind::kChoice, kOptional, "info", 0, "info|warning|error|critical", 0, "LEVEL",        \
       "leave this destination out of a send whose severity is lower"},                                            \
      {"base", FieldKind::kText, kOptional, nullptr, 2048, nullptr, 0, "URL",                                      \
       "the origin to use in place of the service's (self-hosted or test)"},                                       \
      {"timeout", FieldKind::kNumber, kNonZero, "30", 86400, nullptr, 0, "S",                                      \
       "seconds for the whole delivery, rate-limit waits included"},                                               \
      {"cacert", FieldKind::kText, kFile, nullptr, 0, nullptr, 0, "FILE",                                      \
       "trust the CA certificates in FILE (PEM) instead of the system store"},                                     \
      {"cert", FieldKind::kText, kFile, nullptr, 0, nullptr, 0, "FILE", "a client certificate (PEM) for TLS"}, \
      {"key", FieldKind::kText, kFile, nullptr, 0, nullptr, 0, "FILE", "the client certificate's key (PEM)"},  \
      ORV_PROXY_FIELDS,                                                                                            \
  {                                                                                                                \
    "secure", FieldKind::kFlag, kHidden, nullptr, 0, nullptr, 0, nullptr, "https (the scheme's s form)"            \
  }

// The UrlScheme parse and format of every hosted service.
int ParseHostedUrl(const HostedShape& shape, const std::string& text, CRequest* out, std::string* error);
std::string FormatHostedUrl(const HostedShape& shape, const CRequest& request, bool withSecrets,
                            std::vector<std::string>* written);

// The service URL of a request (secrets read when withSecrets, else masked): 0, or a code.
int ServiceUrlOf(const HostedShape& shape, const CRequest& request, bool withSecrets, ServiceURL* url,
                 std::string* error);

// The channel's validate: the service's maker accepts the URL (secrets masked: their
// references are read at delivery).
int ValidateHosted(const HostedShape& shape, const CRequest& request, std::string* error);
// The channel's deliver: the notification's id is the outbox item's (the same on every
// attempt) when it has one.
int DeliverHosted(const HostedShape& shape, const CRequest& request, const DeliveryContext& context,
                  DeliveryOutcome* outcome);
// The outbox's ordering key: the service URL with its secrets masked.
std::string DestinationOfHosted(const HostedShape& shape, const CRequest& request);

// The functions a service's channel and schemes are made of, for its shape.
template <const HostedShape& Shape>
struct HostedGlue {
  static int Validate(const CRequest& r, std::string* error) { return ValidateHosted(Shape, r, error); }
  static int Deliver(const CRequest& r, const DeliveryContext& c, DeliveryOutcome* o) {
    return DeliverHosted(Shape, r, c, o);
  }
  static std::string Destination(const CRequest& r) { return DestinationOfHosted(Shape, r); }
  static int Parse(const UrlScheme&, const DestinationUrl&, const std::string& text, CRequest* out,
                   std::string* error) {
    return ParseHostedUrl(Shape, text, out, error);
  }
  static std::string Format(const UrlScheme&, const CRequest& r, bool withSecrets,
                            std::vector<std::string>* written) {
    return FormatHostedUrl(Shape, r, withSecrets, written);
  }
};

}  // namespace hosted
