// Reads a message that exim delivered into its maildir, through python3's email
// package (tests/support/mail_check.py): decoded headers and each part's type,
// charset, file name, text and SHA-256 of the decoded bytes.
#pragma once

#include <map>
#include <string>

namespace orvtest {

struct DeliveredMail {
  int count = 0;  // messages holding the token
  std::map<std::string, std::string> values;  // "header.Subject", "part.1.sha256", ...
  std::string Get(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  }
};

// Waits (bounded) until a message containing token has arrived, then reads it.
DeliveredMail FindDelivered(const std::string& token, int expectedCount = 1);

// exim's arrival line ("<=", with the authenticator as "A=name:user") of the message
// delivered to a recipient containing token; "" when none appears in time.
std::string ArrivalLogLine(const std::string& token);

// SHA-256 of bytes as lower-case hex (python's view of the original file).
std::string Sha256Hex(const std::string& bytes);

// A token unique to this process and call, for subjects and recipients.
std::string UniqueToken(const std::string& prefix);

}  // namespace orvtest
