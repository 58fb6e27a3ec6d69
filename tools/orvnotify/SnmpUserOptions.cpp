/*
 * Turns the SNMPv3 user options of a command line into the ORV_SnmpUser handed to the library.
 * Protocol names are looked up in two tables, and the presence of a password file decides the
 * default protocol. The constructor gets the passphrases through the Invocation and then points
 * the C struct at the object's own strings, so the struct is valid only while the SnmpUserArgs
 * lives.
 */
#include "SnmpUserOptions.hpp"

#include <cstring>

#include "Invocation.hpp"

namespace cli {

namespace {

struct Name {
  const char* text;
  int value;
};

const Name kAuthNames[] = {{"none", ORV_SNMP_AUTH_NONE},     {"md5", ORV_SNMP_AUTH_MD5},
                           {"sha", ORV_SNMP_AUTH_SHA},       {"sha1", ORV_SNMP_AUTH_SHA},
                           {"sha256", ORV_SNMP_AUTH_SHA256}, {"sha384", ORV_SNMP_AUTH_SHA384},
                           {"sha512", ORV_SNMP_AUTH_SHA512}};
const Name kPrivNames[] = {{"none", ORV_SNMP_PRIV_NONE},     {"des", ORV_SNMP_PRIV_DES},
                           {"aes", ORV_SNMP_PRIV_AES128},    {"aes128", ORV_SNMP_PRIV_AES128},
                           {"aes192", ORV_SNMP_PRIV_AES192}, {"aes256", ORV_SNMP_PRIV_AES256}};

// Matching is exact and case-sensitive. An unknown name throws with the accepted ones in table
// order, for example "--priv takes none|des|aes|aes128|aes192|aes256".
template <size_t N>
int Lookup(const Name (&names)[N], const std::string& option, const std::string& text) {
  for (const Name& n : names)
    if (text == n.text) return n.value;
  std::string known;
  for (const Name& n : names) known += std::string(known.empty() ? "" : "|") + n.text;
  throw UsageError("--" + option + " takes " + known);
}

// Overwrites a secret before its memory goes back.
void Wipe(std::string* s) {
  if (!s->empty()) {
    // Writes through a volatile pointer have to be carried out; plain stores just before the
    // string is cleared could be optimized away.
    volatile char* p = &(*s)[0];
    for (size_t i = 0; i < s->size(); ++i) p[i] = 0;
  }
  s->clear();
}

}  // namespace

std::vector<Option> SnmpUserOptionTable() {
  return {{"user", 'u', "U", "the SNMPv3 user name"},
          {"auth", 0, "PROTO", "md5, sha, sha256, sha384, sha512 or none (default sha with a\n"
                               "password file, else none)"},
          {"auth-password-file", 0, "FILE", "the authentication passphrase: the first line of FILE"},
          {"priv", 0, "PROTO", "aes (aes128), aes192, aes256, des or none (default aes with a\n"
                               "password file, else none)"},
          {"priv-password-file", 0, "FILE", "the privacy passphrase: the first line of FILE"}};
}

SnmpUserArgs::SnmpUserArgs(Invocation& call) {
  const Args& args = call.Options();
  if (!args.Has("user")) throw UsageError("--user U is missing");
  m_name = args.Get("user");
  std::string defaultAuth = args.Has("auth-password-file") ? "sha" : "none";
  int auth = Lookup(kAuthNames, "auth", args.Get("auth", defaultAuth));
  std::string defaultPriv = args.Has("priv-password-file") ? "aes" : "none";
  int priv = Lookup(kPrivNames, "priv", args.Get("priv", defaultPriv));
  // A passphrase is asked for only when its protocol is in use: --auth none ignores
  // --auth-password-file, while --auth sha without a file still asks.
  if (auth != ORV_SNMP_AUTH_NONE) m_authPassword = call.Password("auth-password-file", nullptr, m_name);
  if (priv != ORV_SNMP_PRIV_NONE) m_privPassword = call.Password("priv-password-file", nullptr, m_name);
  // The pointers are taken after the last assignment to the strings, because a later one could
  // move their buffers. With protocol none the passphrase is an empty string, not null.
  m_user.name = m_name.c_str();
  m_user.auth = static_cast<ORV_SnmpAuth>(auth);
  m_user.authPassword = m_authPassword.c_str();
  m_user.priv = static_cast<ORV_SnmpPriv>(priv);
  m_user.privPassword = m_privPassword.c_str();
}

SnmpUserArgs::~SnmpUserArgs() {
  Wipe(&m_authPassword);
  Wipe(&m_privPassword);
}

std::string NotificationText(Invocation& call) {
  const Args& args = call.Options();
  // Text of several words has to be quoted: two unquoted words are two operands and are refused.
  if (args.Operands().size() != 1) throw UsageError("one TEXT (or -) is needed");
  return call.Message(args.Operands()[0]);
}

}  // namespace cli
