// What orvnotify trap3 and inform share: the SNMPv3 user options and the notification's
// text.
#pragma once

#include <string>
#include <vector>

#include "Options.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace cli {

class Invocation;

// --user, --auth, --auth-password-file, --priv, --priv-password-file.
std::vector<Option> SnmpUserOptionTable();

// A user and the passphrases it points at; the passphrases are wiped at destruction.
class SnmpUserArgs {
 public:
  // UsageError for a missing --user, an unknown protocol name or a missing passphrase.
  explicit SnmpUserArgs(Invocation& call);
  ~SnmpUserArgs();
  SnmpUserArgs(const SnmpUserArgs&) = delete;
  SnmpUserArgs& operator=(const SnmpUserArgs&) = delete;
  const ORV_SnmpUser* User() const { return &m_user; }

 private:
  std::string m_name, m_authPassword, m_privPassword;
  ORV_SnmpUser m_user{};
};

// The one TEXT operand (or standard input for "-").
std::string NotificationText(Invocation& call);

}  // namespace cli
