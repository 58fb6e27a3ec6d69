// Message-IDs: the domain after "@" as a table, and ids that never repeat.
#include "source/notify/mail/SMTPMessageId.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks which domain a Message-ID gets and that 1000 ids in a row differ. A usable dotted host
// name wins, which "localhost.localdomain" is not; otherwise the sender's domain is taken, and
// "localhost" when neither will do.
TEST(MessageIdDomain, Table) {
  struct Case {
    const char* host;
    const char* sender;
    const char* domain;
  } cases[] = {
      {"mail.example.org", "<a@b.test>", "mail.example.org"},
      {"vm", "<a@b.test>", "b.test"},
      {"localhost.localdomain", "\"Ops\" <a@b.test>", "b.test"},
      {"", "a@b.test", "b.test"},
      {"::1", "<a@[::1]>", "localhost"},
      {"", "no-domain", "localhost"},
      {"bad..name", "<a@b..c>", "localhost"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageIdDomain(c.host, c.sender), c.domain) << c.host << " " << c.sender;
}

TEST(NewMessageId, NeverRepeatsAndHasOneAt) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string id = NewMessageId("<a@b.test>");
    EXPECT_EQ(id.find('@'), id.rfind('@'));
    // insert reports false in second when the id is already in the set.
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
}

}  // namespace
