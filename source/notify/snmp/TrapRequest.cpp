// The trap request: one SNMP notification, v1 trap (RFC 1157), v2c trap or inform
// (RFC 3416) with a community, or v3 trap or inform with a USM user (RFC 3414), to
// host:port (UDP 162 by default). The text's lines become its bindings; typed bindings
// (var, trap_oid, generic, typed) go through TrapTypedRequest.
// URLs: snmp://[community@]host[:port]/?version=1|2c, snmpv3://user@host[:port]/?auth=sha
// &auth_password_file=F, inform://[community@ or user@]host[:port]/?version=2c|3.
#include <algorithm>
#include <cstring>

#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify_send.h"
#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/TrapTypedRequest.hpp"
#include "source/request/Request.hpp"
#include "source/request/UrlScheme.hpp"

namespace {

using K = FieldKind;

// A null fallback means the code below must cope with the field's absence: every field of this
// table that it tests with Has has one. Defaults that depend on other fields (enterprise, auth,
// priv) are therefore chosen where the field is read. specific may reach 4294967295 here for v1;
// Validate narrows it for 2c and 3.
const RequestField kFields[] = {
    // name, kind, flags, fallback, max, choices, short, value, help
    {"to", K::kText, kRequired, nullptr, 256, nullptr, 't', "HOST[:PORT]", "the management station (name, IPv4, IPv6 or [IPV6]:PORT)"},
    {"port", K::kNumber, kNonZero, nullptr, 65535, nullptr, 'p', "PORT", "UDP port (default 162, or ORVNOTIFY_SNMP_TRAP_PORT)"},
    {"version", K::kChoice, kOptional, "1", 0, "1|2c|3", 0, "1|2c|3", "SNMP version (default 1)"},
    {"inform", K::kFlag, kOptional, nullptr, 0, nullptr, 0, nullptr, "an inform, acknowledged by the station (2c or 3)"},
    {"community", K::kText, kOptional, "public", 256, nullptr, 'c', "C", "community string (default public; 1 and 2c)"},
    {"specific", K::kNumber, kOptional, nullptr, 4294967295UL, nullptr, 0, "N",
     "v1: the specific-trap number; else the suffix 141.0.N"},
    {"suffix", K::kText, kOptional, nullptr, 256, nullptr, 0, "S", "suffix S of the trap OID, dotted numbers (2c, 3)"},
    {"enterprise", K::kText, kOptional, nullptr, 256, nullptr, 0, "OID",
     "enterprise (default .1.3.6.1.4.1.5931; v1 with typed bindings:\n.1.3.6.1.4.1.5931.141)"},
    // Typed bindings, as snmptrap writes them; without them a trap stays what it was.
    {"var", K::kList, kOptional, nullptr, 0, nullptr, 0, "OID TYPE VALUE",
     "a typed binding, as snmptrap takes it (repeatable); TYPE one of\ni u c t a o s x d b n"},
    {"trap_oid", K::kText, kOptional, nullptr, 256, nullptr, 0, "OID",
     "snmpTrapOID.0 of a trap with --var (2c, 3; default enterprise.suffix)"},
    {"generic", K::kNumber, kOptional, nullptr, 6, nullptr, 0, "N", "v1: generic-trap number 0..6 (default 6, enterpriseSpecific)"},
    {"typed", K::kFlag, kOptional, nullptr, 0, nullptr, 0, nullptr,
     "send the event of ORVNOTIFY-MIB: the first line of TEXT the title,\nthe rest the body"},
    {"severity", K::kChoice, kOptional, nullptr, 0, "emergency|alert|critical|error|warning|notice|info|debug", 0, "LEVEL",
     "the notification's severity, emergency ... debug: orvNotifySeverity\n(ORVNOTIFY-MIB, INTEGER level + 1: info 7, warning 5, error 4,\n"
     "critical 3), the event's own with --typed (default info), else one\nmore binding orvNotifySeverity.0 after the text"},
    {"source", K::kText, kOptional, nullptr, 256, nullptr, 0, "S", "with --typed: the source (default the host name)"},
    {"event_id", K::kNumber, kOptional, nullptr, 4294967295UL, nullptr, 0, "N",
     "with --typed: the event id 0..4294967295 (default 0)"},
    {"user", K::kText, kOptional, nullptr, 0, nullptr, 'u', "U", "the SNMPv3 user name (the library checks its length)"},
    {"auth", K::kChoice, kOptional, nullptr, 0, "none|md5|sha|sha1|sha256|sha384|sha512", 0, "PROTO",
     "md5, sha, sha256, sha384, sha512 or none (default sha with a\npassphrase, else none)"},
    {"auth_password", K::kText, kSecret, nullptr, 0, nullptr, 0, "FILE", "the authentication passphrase"},
    {"priv", K::kChoice, kOptional, nullptr, 0, "none|des|aes|aes128|aes192|aes256", 0, "PROTO",
     "aes (aes128), aes192, aes256, des or none (default aes with a\npassphrase, else none)"},
    {"priv_password", K::kText, kSecret, nullptr, 0, nullptr, 0, "FILE", "the privacy passphrase"},
    {"retries", K::kNumber, kOptional, "3", 100, nullptr, 'r', "N", "inform: sends after the first without acknowledgement"},
    {"timeout", K::kNumber, kNonZero, "4", 86400, nullptr, 0, "S",
     "seconds for the whole call (default 4); an inform's attempts share\nit, each waiting S / (retries + 1)"},
    {"body", K::kList, kOperand | kHidden, nullptr, 0, nullptr, 0, "TEXT", "the texts"},
};

struct Name {
  const char* text;
  int value;
};
// "none" must stay first, because Lookup returns the first entry's value for a text it does not
// find. sha and sha1 are two spellings of one protocol.
const Name kAuthNames[] = {{"none", ORV_SNMP_AUTH_NONE},     {"md5", ORV_SNMP_AUTH_MD5},
                           {"sha", ORV_SNMP_AUTH_SHA},       {"sha1", ORV_SNMP_AUTH_SHA},
                           {"sha256", ORV_SNMP_AUTH_SHA256}, {"sha384", ORV_SNMP_AUTH_SHA384},
                           {"sha512", ORV_SNMP_AUTH_SHA512}};
// As above, "none" leads as the fallback; plain aes means the 128-bit variant.
const Name kPrivNames[] = {{"none", ORV_SNMP_PRIV_NONE},     {"des", ORV_SNMP_PRIV_DES},
                           {"aes", ORV_SNMP_PRIV_AES128},    {"aes128", ORV_SNMP_PRIV_AES128},
                           {"aes192", ORV_SNMP_PRIV_AES192}, {"aes256", ORV_SNMP_PRIV_AES256}};

// N is deduced from the array, so a table can grow without a separate count. The result is a plain
// int, which Deliver casts to the library's enum.
template <size_t N>
int Lookup(const Name (&names)[N], const std::string& text) {
  for (const Name& n : names)
    if (text == n.text) return n.value;
  return names[0].value;
}

// A secret can be given as itself, as NAME_file or as NAME_env. This tests only that one of them
// is present and reads nothing; Deliver fetches the value with Secret, so an unreadable file shows
// up there and not in Validate.
bool HasSecret(const CRequest& r, const std::string& name) {
  return r.Has(name) || r.Has(name + "_file") || r.Has(name + "_env");
}

// An explicit auth wins, even "none" beside a passphrase. With only auth_password_file given the
// result is "sha", which Lookup turns into ORV_SNMP_AUTH_SHA.
std::string AuthName(const CRequest& r) { return r.Text("auth", HasSecret(r, "auth_password") ? "sha" : "none"); }
// The same rule for privacy: a passphrase alone selects "aes", hence ORV_SNMP_PRIV_AES128.
std::string PrivName(const CRequest& r) { return r.Text("priv", HasSecret(r, "priv_password") ? "aes" : "none"); }

// The text of a v2c or v3 notification: every item (a title, a body), one line each.
std::string Lines(const CRequest& r) {
  // The newline goes in only once there is text before it: "a" and "b" give "a\nb", while an empty
  // first item leaves no blank line at the front.
  std::string text;
  for (const std::string& item : r.List("body")) text += (text.empty() ? "" : "\n") + item;
  return text;
}

// An explicit suffix wins; otherwise specific 7 becomes "141.0.7". The cast to int relies on
// Validate holding specific to 2147483647 for 2c and 3.
std::string Suffix(const CRequest& r) {
  return r.Has("suffix") ? r.Text("suffix") : "141.0." + std::to_string(static_cast<int>(r.Number("specific")));
}

// "host:port" as the SNMP calls take it (an IPv6 address in brackets); without a port the
// trap port (ORVNOTIFY_SNMP_TRAP_PORT or 162) applies.
std::string Target(const CRequest& r) {
  // Without a port the text is returned as given, so it may carry its own. With port 1162, "nms"
  // becomes "nms:1162" and "2001:db8::1" becomes "[2001:db8::1]:1162"; without the brackets the
  // port would read as one more group of the address.
  std::string host = r.Text("to");
  if (!r.Has("port")) return host;
  return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + r.Text("port");
}

// Checks the rules between fields, which the table cannot express. The first broken rule wins:
// each return uses the comma operator to store the message in *error and then yield the code. A
// valid request returns 0, from ValidateTypedTrap.
int Validate(const CRequest& r, std::string* error) {
  const std::string version = r.Text("version");
  // SNMPv1 has no inform message; it came with version 2 of the protocol.
  if (r.Flag("inform") && version == "1") return *error = "an inform needs " + r.Spelling("version") + " 2c or 3", ORV_DEST_BAD_FIELD;
  // A trap OID of its own, or the MIB's notification, needs no suffix.
  const bool ownOid = r.Has("trap_oid") || r.Flag("typed");
  // Comparing the two Has results refuses both cases at once: neither given (false == false) and
  // both given (true == true). Exactly one passes.
  if (version != "1" && !ownOid && r.Has("specific") == r.Has("suffix"))
    return *error = "give one of " + r.Spelling("specific") + " N and " + r.Spelling("suffix") + " S", ORV_DEST_MISSING_FIELD;
  // For 2c and 3 the number is cast to int on its way into the OID or the library call, where
  // 4294967295 would turn into -1 and give the suffix "141.0.-1". The v1 path passes it on without
  // that cast and keeps the full range.
  if (version != "1" && r.Number("specific") > 2147483647UL)
    return *error = r.Spelling("specific") + " takes a signed 32-bit number", ORV_DEST_BAD_FIELD;
  if (version == "3" && !r.Has("user")) return *error = r.Spelling("user") + " U is missing", ORV_DEST_MISSING_FIELD;
  if (version != "3" && (r.Has("user") || r.Has("auth") || r.Has("priv")))
    return *error = r.Spelling("user") + " belongs to " + r.Spelling("version") + " 3", ORV_DEST_BAD_FIELD;
  // Only an explicit auth can fail here, since AuthName picks a protocol by itself only when a
  // passphrase is present. The same holds for priv below.
  if (AuthName(r) != "none" && !HasSecret(r, "auth_password"))
    return *error = r.Spelling("auth_password_file") + " is missing", ORV_DEST_MISSING_FIELD;
  if (PrivName(r) != "none" && !HasSecret(r, "priv_password"))
    return *error = r.Spelling("priv_password_file") + " is missing", ORV_DEST_MISSING_FIELD;
  return snmp::ValidateTypedTrap(r, error);
}

// Built from the address and port alone, so neither the community nor the user name appears in it:
// "snmp:nms:1162".
std::string Destination(const CRequest& r) { return "snmp:" + Target(r); }

// Picks the library call from the version, the inform flag and the fields present, and returns
// that call's code. The choice leans on Validate's rules, such as one of specific and suffix for
// 2c. outcome->detail is filled only when a passphrase cannot be read.
int Deliver(const CRequest& r, const DeliveryContext&, DeliveryOutcome* outcome) {
  const std::string to = Target(r), community = r.Text("community"), version = r.Text("version");
  // Versions 1 and 2c have no user, hence the null. A typed v3 request has to wait until its user
  // is filled in further down.
  if (version != "3" && snmp::WantsTypedTrap(r)) return snmp::DeliverTypedTrap(r, to, nullptr);
  if (version == "1") {
    CSNMPTrap trap;
    trap.SetTimeout(snmp::CallTimeoutMs(r));
    trap.SetConfig(r.Number("specific"), community.c_str());
    // In v1 each text is inserted as a sentence of its own; the 2c and v3 calls take one string,
    // joined by Lines.
    for (const std::string& text : r.List("body")) trap.InsertOneSentence(text.c_str());
    return trap.SendTrap(to.c_str());
  }
  // These strings need names of their own because the C calls below receive pointers into them.
  const std::string text = Lines(r), suffix = Suffix(r), enterprise = r.Text("enterprise");
  // An enterprise that was not given reaches the library as a null pointer, not as an empty
  // string.
  const char* enterpriseArg = enterprise.empty() ? nullptr : enterprise.c_str();
  const int retries = static_cast<int>(r.Number("retries"));
  // With the defaults, 4 seconds and 3 retries, the call gets 4000 ms and each of its 4 attempts
  // 1000 ms.
  const int timeoutMs = snmp::CallTimeoutMs(r), attemptMs = snmp::AttemptTimeoutMs(r);
  if (version == "2c") {
    // Must come before the trap cases, which would send the same data unacknowledged. A specific
    // number is covered too, as Suffix has already turned it into 141.0.N.
    if (r.Flag("inform"))
      return SendSNMPInformWithin(to.c_str(), community.c_str(), enterpriseArg, suffix.c_str(), text.c_str(), retries,
                                  attemptMs, timeoutMs);
    // The bare number is passed only without an enterprise, because this call has no parameter for
    // one.
    if (r.Has("specific") && enterprise.empty())
      return SendSNMPTrapEx(to.c_str(), static_cast<int>(r.Number("specific")), community.c_str(), text.c_str());
    // With an enterprise, a specific number travels inside the suffix: specific 7 arrives here as
    // "141.0.7".
    if (!enterprise.empty())
      return SendSNMPTrapExWithEnterprise(to.c_str(), enterprise.c_str(), suffix.c_str(), community.c_str(), text.c_str());
    // What is left is a suffix without an enterprise.
    return SendSNMPTrapEx2(to.c_str(), suffix.c_str(), community.c_str(), text.c_str());
  }
  std::string authPassword, privPassword, error;
  // The second passphrase is not read if the first fails, so error holds the reason of the one
  // that did.
  if (!r.Secret("auth_password", &authPassword, &error) || !r.Secret("priv_password", &privPassword, &error))
    return outcome->detail = error, ORV_SNMP_MISSING_ARGUMENT;
  const std::string name = r.Text("user");
  // The braces zero every member before the assignments. user holds only pointers into name and
  // the two passphrase strings, so these must stay unchanged until the send returns.
  ORV_SnmpUser user{};
  user.name = name.c_str();
  user.auth = static_cast<ORV_SnmpAuth>(Lookup(kAuthNames, AuthName(r)));
  user.authPassword = authPassword.c_str();
  user.priv = static_cast<ORV_SnmpPriv>(Lookup(kPrivNames, PrivName(r)));
  user.privPassword = privPassword.c_str();
  // The typed case comes first because DeliverTypedTrap handles the inform flag itself; testing
  // inform first would drop the typed bindings. SendSNMPTrapV3 takes neither retries nor a
  // timeout, as nothing acknowledges a trap.
  const int rc = snmp::WantsTypedTrap(r) ? snmp::DeliverTypedTrap(r, to, &user)
                 : r.Flag("inform")
                     ? SendSNMPInformV3Within(to.c_str(), &user, enterpriseArg, suffix.c_str(), text.c_str(), retries,
                                              attemptMs, timeoutMs)
                     : SendSNMPTrapV3(to.c_str(), &user, enterpriseArg, suffix.c_str(), text.c_str());
  // The call reads the passphrases through user, so its code is kept in rc and the strings are
  // overwritten only afterwards.
  std::fill(authPassword.begin(), authPassword.end(), '\0');
  std::fill(privPassword.begin(), privPassword.end(), '\0');
  return rc;
}

const RequestChannel kChannel{"trap",    "an SNMP trap or inform (v1, v2c or v3) to a management station",
                              kFields,   FieldCount(kFields),
                              nullptr,   "body",
                              Validate,  Deliver,
                              Destination};
// Objects in one source file are initialized in the order of their definitions, so the channel has
// to stay above its registration. The same goes for the aliases and schemes below.
const RequestChannelRegistration kRegistration(kChannel);

// The commands that came before --version and --inform.
const RequestAlias kTrap2{"trap2", "trap", "version=2c"};
const RequestAlias kTrap3{"trap3", "trap", "version=3"};
// The version has to be set along with inform, since the default version 1 would be refused by
// Validate.
const RequestAlias kInform{"inform", "trap", "version=2c&inform=1"};
const RequestAliasRegistration kTrap2Registration(kTrap2);
const RequestAliasRegistration kTrap3Registration(kTrap3);
const RequestAliasRegistration kInformRegistration(kInform);

// An inform's user@ is the community in v2c and the user in v3.
UrlScheme ShapeFor(const UrlScheme& scheme, const std::string& version) {
  // Works on a copy, so the shared scheme object stays as registered. For snmp and snmpv3 the
  // version makes no difference.
  UrlScheme shape = scheme;
  if (std::strcmp(scheme.scheme, "inform") == 0) shape.userField = version == "3" ? "user" : "community";
  return shape;
}

int ParseSnmpUrl(const UrlScheme& scheme, const DestinationUrl& url, const std::string& text, CRequest* out,
                 std::string* error) {
  // The empty string is enough for the other schemes, because ShapeFor looks at the version only
  // for inform.
  std::string version = std::strcmp(scheme.scheme, "inform") == 0 ? "2c" : "";
  // There is no break, so the last of several version options counts.
  for (const auto& option : url.query)
    if (option.first == "version") version = option.second;
  return ParseShapedUrl(ShapeFor(scheme, version), url, text, out, error);
}

// A v2c or v3 destination without a trap OID of its own is specific 0, as a v1 trap
// is; the version, the suffix or the OID may come from the URL or from a key.
int CompleteSnmpRequest(CRequest* out, std::string* error) {
  // The same test as in Validate, so that a request completed here meets its rule of one specific
  // or suffix.
  const bool ownOid = out->Has("trap_oid") || out->Flag("typed");
  if (out->Text("version") != "1" && !ownOid && !out->Has("specific") && !out->Has("suffix"))
    return out->Set("specific", "0", error);
  return 0;
}

// Uses the same shape as ParseSnmpUrl, taken from the request's version, so that a v3 inform is
// written with its user before the @ and a v2c one with its community.
std::string FormatSnmpUrl(const UrlScheme& scheme, const CRequest& request, bool withSecrets,
                          std::vector<std::string>* written) {
  return FormatShapedUrl(ShapeFor(scheme, request.Text("version")), request, withSecrets, written);
}

// inform and snmpv3 first: a request is written with the first scheme whose selector holds.
const UrlScheme kInformScheme{"inform",
                              "trap",
                              "an acknowledged SNMP inform (v2c with a community, 3 with a user)",
                              "inform://public@nms.example.test/?suffix=141.0.7",
                              "community",
                              nullptr,
                              "to",
                              "port",
                              nullptr,
                              "version=2c&inform=1",
                              "inform=1",
                              ParseSnmpUrl,
                              FormatSnmpUrl,
                              nullptr,
                              CompleteSnmpRequest};
const UrlSchemeRegistration kInformSchemeRegistration(kInformScheme);
// A v3 inform also has version=3, so this scheme has to come after inform, which would otherwise
// lose it.
const UrlScheme kSnmpV3{"snmpv3",
                        "trap",
                        "an SNMPv3 trap with a USM user",
                        "snmpv3://ops@nms.example.test/?auth=sha&auth_password_file=/etc/orvnotify/auth",
                        "user",
                        nullptr,
                        "to",
                        "port",
                        nullptr,
                        "version=3",
                        "version=3",
                        ParseSnmpUrl,
                        FormatSnmpUrl,
                        nullptr,
                        CompleteSnmpRequest};
const UrlSchemeRegistration kSnmpV3Registration(kSnmpV3);
// The null selector sets no condition, so this scheme stays last and takes what the two above
// leave. It presets no version either: the URL's option or the table's default 1 applies.
const UrlScheme kSnmp{"snmp",
                      "trap",
                      "an SNMP trap (version 1 or 2c), the title and body as bindings",
                      "snmp://public@nms.example.test:162/?version=2c",
                      "community",
                      nullptr,
                      "to",
                      "port",
                      nullptr,
                      "",
                      nullptr,
                      ParseSnmpUrl,
                      FormatSnmpUrl,
                      nullptr,
                      CompleteSnmpRequest};
const UrlSchemeRegistration kSnmpRegistration(kSnmp);

}  // namespace
