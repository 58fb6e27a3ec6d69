// ServiceURL: a hosted service's destination URL split the way every service reads it
// (RFC 3986 section 3, leniently): scheme, the part before "@", the authority after it,
// the path segments and the query options, each percent-decoded. The authority is kept
// whole because some services put a token there whose ":" is no port (a bot token).
// A value type.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace hosted {

struct ServiceURL {
  std::string scheme;  // lower case
  bool hasUser = false;
  std::string user;                   // before the last "@" of the authority
  std::string authority;              // after it, up to the path
  std::vector<std::string> segments;  // non-empty path segments
  std::vector<std::pair<std::string, std::string>> query;

  // The URL written back, each part percent-encoded where it must be.
  std::string Text() const;
  // The segments as an absolute path ("/" when there are none), each percent-encoded
  // (":", "@" and "!" kept, as RFC 3986 allows in a segment).
  std::string PathText() const;
};

// false, with a one-line *error, for a text without "scheme://", a bad percent escape
// or a control character.
bool ParseServiceURL(const std::string& text, ServiceURL* url, std::string* error);

// "host", "host:port", "[v6]" or "[v6]:port"; *port stays as given when absent. false
// for an empty host or a port outside 1 to 65535.
bool SplitHostPort(const std::string& authority, std::string* host, int* port);

// text with every byte outside RFC 3986's unreserved set (and "*") written as %XX: one
// path segment or one query value.
// keep names further bytes that stay as they are (":" and "/" are allowed in a query,
// ":" and "@" in a path segment).
std::string PercentEncode(const std::string& text, const char* keep = "");

// "?a=1&b=2" ("" when empty), each name and value percent-encoded.
std::string QueryText(const std::vector<std::pair<std::string, std::string>>& query);

// The authority form of a host: an IPv6 literal in brackets, with ":port" when port > 0.
std::string AuthorityOf(const std::string& host, int port);

}  // namespace hosted
