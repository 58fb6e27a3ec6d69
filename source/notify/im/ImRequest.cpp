// The instant-message request: one message to MSN, ICQ or AIM users through
// SendInstantMessageEx, logging in and out for the attempt.
// URLs: msn://ACCOUNT@[server[:port]]/?to=A;B (and icq://, aim://), the password by
// password_file= or password_env= (or inline, percent-encoded).
#include <cstring>

#include "orvnotify/orvnotify_im.h"
#include "orvnotify/orvnotify_send.h"
#include "source/request/Request.hpp"
#include "source/request/UrlScheme.hpp"
#include "source/util/net/TrustStore.hpp"

namespace {

using K = FieldKind;

// The choice words here are matched again in Deliver's arrays. A word added to network, charset or
// proxy has to be added there too, or Index falls back to MSN, ASCII or no proxy without an error.
const RequestField kFields[] = {
    // name, kind, flags, fallback, max, choices, short, value, help
    {"network", K::kChoice, kRequired, nullptr, 0, "msn|icq|aim", 0, "msn|icq|aim", "the network"},
    {"from", K::kText, kRequired, nullptr, 256, nullptr, 0, "ACCOUNT", "the account that sends (an ICQ number or an AIM screen name)"},
    {"to", K::kText, kRequired, nullptr, 0, nullptr, 0, "LIST", "the receivers, separated by ';'"},
    {"server", K::kText, kOptional, nullptr, 256, nullptr, 0, "HOST", "the login server"},
    {"port", K::kNumber, kNonZero, nullptr, 65535, nullptr, 0, "PORT", "its port (default 1863 for MSN, 5190 for ICQ and AIM)"},
    {"password", K::kText, kSecret, "ORVNOTIFY_IM_PASSWORD", 0, nullptr, 0, "FILE",
     "the password"},
    {"charset", K::kChoice, kOptional, nullptr, 0, "ascii|gbk|big5|shift_jis|korean", 0, "ascii|gbk|big5|shift_jis|korean",
     "the code page the text is sent in (default: as given)"},
    {"proxy", K::kChoice, kOptional, nullptr, 0, "socks4|socks5|http", 0, "socks4|socks5|http",
     "go through a SOCKS proxy; http (MSN only) carries just the Passport login"},
    {"proxy_host", K::kText, kOptional, nullptr, 256, nullptr, 0, "HOST", "where the proxy listens"},
    {"proxy_port", K::kNumber, kNonZero, nullptr, 65535, nullptr, 0, "PORT", "the proxy's port"},
    {"proxy_user", K::kText, kOptional, nullptr, 0, nullptr, 0, "USER", "SOCKS 5 or HTTP proxy user name"},
    {"proxy_password", K::kText, kSecret, nullptr, 0, nullptr, 0, "FILE", "the proxy password"},
    {"cacert", K::kText, kFile, nullptr, 0, nullptr, 0, "FILE",
     "trust the CA certificates in FILE (PEM) for the MSN Passport login over TLS"},
    {"timeout", K::kNumber, kNonZero, "30", 86400, nullptr, 0, "S", "seconds for the whole call, 1..86400"},
    {"body", K::kText, kRequired | kOperand | kHidden, nullptr, 0, nullptr, 0, "MESSAGE", "the text (UTF-8)"},
    ORV_SEVERITY_NOT_CARRIED("an instant message"),
};

// The position found is passed on as an enum value, so the order of words matters: "aim" in
// kNetworks gives 2. An unknown or empty word gives fallback, not an error.
int Index(const std::string& word, const char* const* words, int count, int fallback) {
  for (int i = 0; i < count; ++i)
    if (word == words[i]) return i;
  return fallback;
}

// Checks the rules that tie fields to each other, which the table cannot express. Each return uses
// the comma operator: it stores the message in error, then yields the code. The first broken rule
// wins, and 0 means the request may be delivered.
int Validate(const CRequest& r, std::string* error) {
  // An HTTP proxy carries just the Passport login, which only MSN has, so http together with icq
  // or aim is refused here.
  if (r.Text("proxy") == "http" && r.Text("network") != "msn")
    return *error = r.Spelling("proxy") + " takes socks4 or socks5 (http only with " + r.Spelling("network") + " msn)", ORV_DEST_BAD_FIELD;
  if (r.Has("proxy") && (!r.Has("proxy_host") || r.Number("proxy_port") == 0))
    return *error = r.Spelling("proxy") + " needs " + r.Spelling("proxy_host") + " and " + r.Spelling("proxy_port"),
           ORV_DEST_MISSING_FIELD;
  // Only a port that was given is checked; a request without one passes, since the networks have
  // default ports.
  if (r.Has("port") && r.Number("port") == 0) return *error = r.Spelling("port") + " takes 1..65535", ORV_DEST_BAD_FIELD;
  return 0;
}

// The receiver list stays whole, so two ICQ receivers give one destination such as
// "im:icq:654321;765432". The sending account is not part of it.
std::string Destination(const CRequest& r) { return "im:" + r.Text("network") + ":" + r.Text("to"); }

// Turns the request's words into the arguments of one SendInstantMessageEx call and returns its
// code, 0 for success. A secret that cannot be read ends the attempt before anything is sent, with
// the reason in outcome->detail.
int Deliver(const CRequest& r, const DeliveryContext&, DeliveryOutcome* outcome) {
  std::string password, proxyPassword, error;
  if (!r.Secret("password", &password, &error) || !r.Secret("proxy_password", &proxyPassword, &error))
    return outcome->detail = error, ORV_IM_BAD_ACCOUNT;
  // The table's words in the order of IM_TYPE, MUL_TYPE and PROXY_TYPE.
  const char* const kNetworks[] = {"msn", "icq", "aim"};
  const char* const kCharsets[] = {"ascii", "gbk", "big5", "shift_jis", "korean"};
  // The empty word holds position 0 for a request without a proxy, which puts socks4 at 1, socks5
  // at 2 and http at 3.
  const char* const kProxies[] = {"", "socks4", "socks5", "http"};
  const std::string from = r.Text("from"), to = r.Text("to"), text = r.Text("body"), server = r.Text("server");
  const std::string proxyHost = r.Text("proxy_host"), proxyUser = r.Text("proxy_user");
  // It needs a name: an unnamed temporary would be destroyed at the end of this statement, before
  // the send that relies on the CA file.
  ScopedCaFile trust(r.Text("cacert"));
  // The casts lose nothing, because the table caps both ports at 65535 and the timeout at 86400.
  // An empty server is passed as null, not as an empty name.
  const int rc = SendInstantMessageEx(Index(r.Text("network"), kNetworks, 3, IM_MSN), from.c_str(), password.c_str(),
                                      to.c_str(), text.c_str(), Index(r.Text("proxy"), kProxies, 4, PROXY_NONE),
                                      proxyHost.c_str(), static_cast<unsigned short>(r.Number("proxy_port")),
                                      proxyUser.c_str(), proxyPassword.c_str(),
                                      Index(r.Text("charset"), kCharsets, 5, MUL_US_ASCII), 0,
                                      static_cast<int>(r.Number("timeout")), server.empty() ? nullptr : server.c_str(),
                                      static_cast<unsigned short>(r.Number("port")));
  std::fill(password.begin(), password.end(), '\0');
  // A message cut to the network's limit still went out.
  return rc == ORV_IM_MESSAGE_CUT ? 0 : rc;
}

const RequestChannel kChannel{"im", "an instant message to MSN, ICQ or AIM users", kFields, FieldCount(kFields), nullptr,
                              "body", Validate, Deliver, Destination};
// Registers during static initialization. Objects in one source file are built in the order they
// are defined, so kChannel has to stay above this line.
const RequestChannelRegistration kRegistration(kChannel);

// The names "from", "password", "server" and "port" refer to entries of kFields and must change
// with them. An "@" inside the account is written %40, because a plain one ends the account part
// of the URL.
const UrlScheme kMsn{"msn", "im", "an MSN message from ACCOUNT (its password by password_file=)",
                     "msn://alerts%40example.test@/?to=ops@example.test&password_file=/etc/orvnotify/msn",
                     "from", "password", "server", "port", nullptr, "network=msn", "network=msn"};
const UrlScheme kIcq{"icq", "im", "an ICQ message from a UIN", "icq://123456@/?to=654321;765432&password_env=ICQ_PW",
                     "from", "password", "server", "port", nullptr, "network=icq", "network=icq"};
const UrlScheme kAim{"aim", "im", "an AIM message from a screen name", "aim://alertbot@/?to=opsdesk&password_env=AIM_PW",
                     "from", "password", "server", "port", nullptr, "network=aim", "network=aim"};
const UrlSchemeRegistration kMsnRegistration(kMsn), kIcqRegistration(kIcq), kAimRegistration(kAim);

}  // namespace
