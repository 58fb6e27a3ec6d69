// A destination URL split into its parts (RFC 3986 3):
//
//   scheme "://" [ user [ ":" password ] "@" ] host [ ":" port ] [ "/" path ] [ "?" query ]
//
// host is a name, an IPv4 address or an IPv6 literal in brackets ("[::1]"); user,
// password, path and each query name and value are percent-decoded (RFC 3986 2.1); a
// query is name=value pairs joined by '&' ('+' stays '+': these are not form values).
#pragma once

#include <string>
#include <utility>
#include <vector>

struct DestinationUrl {
  std::string scheme;  // lower-case
  std::string user, password;
  bool hasUser = false, hasPassword = false;
  std::string host;  // without the brackets of an IPv6 literal
  bool ipv6 = false;
  unsigned port = 0;  // 0: none given
  std::string path;   // decoded, without the leading '/'
  std::string rawPath, rawQuery;
  std::vector<std::pair<std::string, std::string>> query;
  std::vector<std::string> rawValues;  // each query value as written, for lists split at ','
};

// False with the reason ("the port '99999' is not 1..65535") for text that is not of the
// form above.
bool ParseDestinationUrl(const std::string& text, DestinationUrl* out, std::string* error);

// True when text looks like a URL (a scheme followed by "://"), false for a plain name.
bool LooksLikeUrl(const std::string& text);

// Every byte outside RFC 3986's unreserved set and keep as %XX.
std::string PercentEncode(const std::string& text, const char* keep = "");
// false for a '%' not followed by two hex digits.
bool PercentDecode(const std::string& text, std::string* out);

// text with the password of its user information replaced by "****" (a name is returned
// as it is).
std::string MaskUrlPassword(const std::string& text);

// "host", "[v6]" and ":port" as a URL writes them.
std::string UrlAuthority(const std::string& user, const std::string& password, bool withPassword,
                         const std::string& host, unsigned port);
