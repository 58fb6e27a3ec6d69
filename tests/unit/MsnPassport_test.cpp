/*
 * Checks the text handling around the Passport login without any network: building the
 * Authorization value, then taking the ticket and the status out of a server's reply.
 */
#include "source/notify/im/msn/MsnPassport.hpp"

#include <gtest/gtest.h>

namespace {

TEST(MsnPassport, AuthorizationEscapesOnlyTheServiceDotsAndTheAt) {
  EXPECT_EQ(msn::PassportAuthorization("messenger.msn.com", "me@example.com", "p,w%d", "lc=1033,id=507"),
            "Passport1.4 OrgVerb=GET,OrgURL=http%3A%2F%2Fmessenger%2Emsn%2Ecom,sign-in=me%40example.com,"
            "pwd=p,w%d,lc=1033,id=507");
}

TEST(MsnPassport, TicketExtraction) {
  // The ticket lies between from-PP=' and ',ru=http:, must begin with t= and ends at the first
  // such terminator, so the second row gives "t=a".
  struct Case {
    const char* info;
    bool ok;
    const char* ticket;
  } cases[] = {
      {"Passport1.4 da-status=success,tname=MSPAuth,from-PP='t=abc&p=def',ru=http://x", true, "t=abc&p=def"},
      {"from-PP='t=a',ru=http:',ru=http:", true, "t=a"},
      {"da-status=success,from-PP='t=abc'", false, ""},
      {"da-status=success,ru=http:x", false, ""},
      {"from-PP='x=abc',ru=http:", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string ticket;
    ASSERT_EQ(msn::ExtractTicket(c.info, ticket), c.ok) << c.info;
    if (c.ok) {
      EXPECT_EQ(ticket, c.ticket);
    }
  }
}

TEST(MsnPassport, Status) {
  char status = 0;
  EXPECT_TRUE(msn::PassportStatus("Passport1.4 da-status=redir", status));
  // Only the first letter of the da-status value is returned, 'r' for "redir".
  EXPECT_EQ(status, 'r');
  EXPECT_FALSE(msn::PassportStatus("Passport1.4", status));
}

}  // namespace
