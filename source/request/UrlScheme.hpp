// The registry of destination URL schemes. A scheme maps the parts of a URL onto the
// fields of one channel's request; its query options are that request's keys. It
// registers beside its channel's request, in the same file:
//
//   const UrlScheme kSmtps{"smtps", "mail", "e-mail, implicit TLS (RFC 8314)",
//                          "smtps://user@mail.example.test/?from=a@example.test&to=b@example.test",
//                          "user", "password", "server", "port", nullptr, "tls=implicit&port=465", nullptr};
//   const UrlSchemeRegistration kSmtpsRegistration(kSmtps);
//
// A scheme whose URL does not fit that shape (a hosted service's path of tokens) gives
// its own parse and format functions; they still fill and read a CRequest.
#pragma once

#include <string>
#include <vector>

#include "source/request/DestinationUrl.hpp"
#include "source/request/Request.hpp"

struct UrlScheme {
  const char* scheme;   // "smtps"
  const char* channel;  // "mail"
  const char* summary;  // one line for 'orvnotify send --help'
  const char* example;
  // The fields that user@, :password@, the host, :port and the path's text fill; null:
  // that part is not taken (a URL that has it is refused).
  const char* userField;
  const char* passwordField;
  const char* hostField;
  const char* portField;
  const char* pathField;
  // Fields the scheme sets when the URL does not ("tls=starttls&port=587"); a request
  // that the scheme writes back has them, or says otherwise in the query.
  const char* presets;
  // A request is written with the first scheme of its channel whose selector holds
  // ("tls=implicit"); null: any request of the channel.
  const char* selector;
  // Replace the shape above when set.
  int (*parse)(const UrlScheme& scheme, const DestinationUrl& url, const std::string& text, CRequest* out,
               std::string* error) = nullptr;
  // Writes the URL (secrets percent-encoded when withSecrets, else masked) and names in
  // *written the keys it carries.
  std::string (*format)(const UrlScheme& scheme, const CRequest& request, bool withSecrets,
                        std::vector<std::string>* written) = nullptr;
  // The URL's shape for the manual ("slack://T/B/X"); null: the one the fields above
  // give (scheme://[USER[:PASSWORD]@]HOST[:PORT][/PATH]).
  const char* form = nullptr;
  // Fills in what the URL form leaves to the request once the keys of a config entry or
  // a JSON request are in (an SNMP notification's default suffix); null: nothing.
  int (*complete)(CRequest* request, std::string* error) = nullptr;
};

struct UrlSchemeRegistration {
  explicit UrlSchemeRegistration(const UrlScheme& scheme);
};

const std::vector<const UrlScheme*>& UrlSchemes();
const UrlScheme* FindUrlScheme(const std::string& scheme);

// The request a destination URL describes: 0, or ORV_DEST_BAD_URL, ORV_DEST_UNKNOWN_SCHEME
// or ORV_DEST_BAD_FIELD with one line naming what is wrong. The request is not checked
// yet (a caller may add keys first).
int RequestFromUrl(const std::string& text, CRequest* out, std::string* error);

// What the scheme of the URL text fills in once every key of the request is in: 0 or
// an ORV_DEST_* code.
int CompleteUrlRequest(const std::string& text, CRequest* request, std::string* error);

// A destination URL as an error line may show it when it does not parse: the password
// of its user information and the values of secret query options masked; a scheme whose
// own parse reads tokens out of its host or path shows only "scheme://****".
std::string MaskedUnparsedUrl(const std::string& text);

// The URL of a request, with its secrets (percent-encoded) when withSecrets, else masked;
// keys no URL of the channel can carry go to *rest (a JSON object text, "{}" when none).
// "" when no scheme is registered for the channel.
std::string UrlFromRequest(const CRequest& request, bool withSecrets, std::string* rest = nullptr);

// The shape's own parse and format, for schemes that extend them.
int ParseShapedUrl(const UrlScheme& scheme, const DestinationUrl& url, const std::string& text, CRequest* out,
                   std::string* error);
std::string FormatShapedUrl(const UrlScheme& scheme, const CRequest& request, bool withSecrets,
                            std::vector<std::string>* written);
