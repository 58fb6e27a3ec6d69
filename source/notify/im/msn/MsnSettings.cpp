#include "source/notify/im/msn/MsnSettings.hpp"

#include <cstdlib>

#include "frame/DebugTrace.hpp"
#include "source/notify/im/IMNames.hpp"
#include "source/util/net/Endpoint.hpp"

namespace msn {
namespace {

// An empty variable counts as unset, so it selects the default without a warning.
const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

void Ignored(const char* name) {
  DebugTrace(ORV_TRACE_WARN, "msn::ReadSettings()", "%s is malformed and ignored\n", name);
}

// A colon is not in the accepted set, so a service host written with a port is refused. The
// Passport host has its port split off before it gets here.
bool IsHostText(const std::string& host) {
  if (host.empty() || host.size() > 63) return false;
  for (unsigned char c : host) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool IsClientKey(const std::string& key) {
  if (key.size() != 16) return false;
  for (unsigned char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// Bytes must lie in 0x21 to 0x7E, which shuts out spaces, control characters and UTF-8 sequences.
bool IsClientId(const std::string& id) {
  if (id.empty() || id.size() > 64 || id.find('@') == std::string::npos) return false;
  for (unsigned char c : id) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

}  // namespace

Settings ReadSettings() {
  Settings s;
  s.passportHost = "login.passport.com";
  s.serviceHost = "messenger.msn.com";
  s.clientId = "msmsgs@msnmsgr.com";
  s.clientKey = "Q1P7W2E4J9R8U3S5";

  if (const char* v = Env("ORVNOTIFY_MSN_PASSPORT_HOST")) {
    net::Endpoint passport;
    if (net::ParseEndpoint(v, &passport) == net::EndpointParse::kOk && IsHostText(passport.host)) {
      s.passportHost = passport.port != 0 ? passport.host + ":" + std::to_string(passport.port) : passport.host;
    } else {
      Ignored("ORVNOTIFY_MSN_PASSPORT_HOST");
    }
  }
  if (const char* v = Env("ORVNOTIFY_MSN_SERVICE_HOST")) {
    if (IsHostText(v)) {
      s.serviceHost = v;
    } else {
      Ignored("ORVNOTIFY_MSN_SERVICE_HOST");
    }
  }
  if (const char* v = Env("ORVNOTIFY_MSN_CLIENT_ID")) {
    if (IsClientId(v)) {
      s.clientId = v;
    } else {
      Ignored("ORVNOTIFY_MSN_CLIENT_ID");
    }
  }
  if (const char* v = Env("ORVNOTIFY_MSN_CLIENT_KEY")) {
    if (IsClientKey(v)) {
      s.clientKey = v;
    } else {
      Ignored("ORVNOTIFY_MSN_CLIENT_KEY");
    }
  }
  return s;
}

}  // namespace msn
