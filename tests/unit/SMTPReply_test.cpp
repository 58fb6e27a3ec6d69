// The SMTP reply reader: completeness however the bytes are cut, and the judgement of
// each command's reply.
#include "source/notify/mail/SMTPReply.hpp"

#include <gtest/gtest.h>

namespace {

// The three lines with a dash after the code announce another line; only the one with a blank ends
// the reply. The first line carries the host name, and the AUTH line lists the CRAM-MD5 that the
// test below asks for.
const char kEhlo[] =
    "250-mail.orv.test Hello client [127.0.0.1]\r\n250-SIZE 52428800\r\n250-AUTH PLAIN LOGIN CRAM-MD5\r\n250 HELP\r\n";

TEST(SMTPReply, EhloReplyIsCompleteOnlyAtItsLastLineWhereverItIsCut) {
  const std::string text = kEhlo;
  // Neither piece is ever empty. The last cut leaves only the final line feed for the second call,
  // so even a reply that lacks just that one byte must still count as incomplete.
  for (size_t cut = 1; cut < text.size(); ++cut) {
    // A reader gathers what it is fed, so each cut needs a fresh one.
    CSMTPReply reply;
    EXPECT_EQ(reply.Feed(text.data(), static_cast<int>(cut)), CSMTPReply::kIncomplete) << cut;
    EXPECT_EQ(reply.Feed(text.data() + cut, static_cast<int>(text.size() - cut)), CSMTPReply::kComplete) << cut;
    SMTPReplyContext ctx;
    ctx.command = "EHLO";
    // Judge looks for this method in the AUTH line; were it not listed, the result would be
    // -4000034, as in the table further down, instead of 0.
    ctx.method = AUTH_CRAM_MD5;
    int extra = 0;
    EXPECT_EQ(reply.Judge(ctx, &extra), 0);
    EXPECT_TRUE(ctx.authOffered);
    // The host name runs from behind the dash to the first blank, so the greeting text and the
    // bracketed address stay out; the short name stops at the first dot.
    EXPECT_EQ(ctx.fullHost, "mail.orv.test");
    EXPECT_EQ(ctx.shortHost, "mail");
  }
}

TEST(SMTPReply, OversizedReplyIsRefused) {
  CSMTPReply reply;
  // Each line is 4 + 1000 + 2 = 1006 bytes and has a dash after its code, so the reply never ends
  // by itself and only the size limit can stop the loop. A hundred of them make 100,600 bytes, so
  // the limit must strike by then.
  std::string line = "250-" + std::string(1000, 'x') + "\r\n";
  CSMTPReply::Progress p = CSMTPReply::kIncomplete;
  for (int i = 0; i < 100 && p == CSMTPReply::kIncomplete; ++i) p = reply.Feed(line.data(), static_cast<int>(line.size()));
  EXPECT_EQ(p, CSMTPReply::kTooLong);
}

struct JudgeCase {
  const char* command;
  ORV_AuthMethod method;
  const char* reply;
  int expected;
  // True marks the last step of the AUTH exchange, where 235 is the good answer and 334 an error;
  // before it the two are the other way round. Rows that leave it out get false.
  bool authLast = false;
};

class SMTPReplyJudge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(SMTPReplyJudge, GivesTheCommandsResult) {
  const JudgeCase& c = GetParam();
  CSMTPReply reply;
  // An assertion that ends the test, since the judgement below has a meaning only for a reply that
  // is complete.
  ASSERT_EQ(reply.Feed(c.reply, static_cast<int>(strlen(c.reply))), CSMTPReply::kComplete);
  SMTPReplyContext ctx;
  ctx.command = c.command;
  ctx.method = c.method;
  ctx.authLast = c.authLast;
  int extra = 0;
  EXPECT_EQ(reply.Judge(ctx, &extra), c.expected) << c.command << " " << c.reply;
}

// The result depends on the command and the code together: 550 gives -4000029 after FROM but
// -4000032 after RCPT, and 250 is good after END but an error after DATA or QUIT. A line without
// any code, such as "garbage", is still complete and fails only when judged.
INSTANTIATE_TEST_SUITE_P(
    Table, SMTPReplyJudge,
    ::testing::Values(
        JudgeCase{"NONE", AUTH_NONE, "220 mail ESMTP ready\r\n", 0},
        JudgeCase{"NONE", AUTH_NONE, "554 go away\r\n", -4000029},
        JudgeCase{"EHLO", AUTH_LOGIN, "250-host\r\n250 AUTH PLAIN CRAM-MD5\r\n", -4000034},
        JudgeCase{"EHLO", AUTH_PLAIN, "250-host\r\n250 AUTH LOGIN\r\n", -4000034},
        JudgeCase{"EHLO", AUTH_CRAM_MD5, "250-host\r\n250 AUTH LOGIN PLAIN\r\n", -4000034},
        JudgeCase{"EHLO", AUTH_NONE, "250-host\r\n250 AUTH LOGIN\r\n", 0},
        JudgeCase{"EHLO", AUTH_NONE, "502 not implemented\r\n", -4000029},
        JudgeCase{"EHLO", AUTH_NONE, "220 late greeting\r\n", CSMTPReply::kReadAnother},
        JudgeCase{"AUTH", AUTH_LOGIN, "535 bad credentials\r\n", -4000032},
        JudgeCase{"AUTH", AUTH_LOGIN, "454 try later\r\n", -4000032},
        JudgeCase{"AUTH", AUTH_LOGIN, "504 unknown mechanism\r\n", -4000034},
        JudgeCase{"AUTH", AUTH_LOGIN, "503 already\r\n", -4000034},
        JudgeCase{"AUTH", AUTH_LOGIN, "334 VXNlcm5hbWU6\r\n", 0},
        JudgeCase{"AUTH", AUTH_LOGIN, "235 ok\r\n", 0, true},
        // Each step goes on only with what RFC 5321 4.3.2 (RFC 4954 for AUTH) allows there.
        JudgeCase{"AUTH", AUTH_LOGIN, "235 ok\r\n", -4000029},
        JudgeCase{"AUTH", AUTH_LOGIN, "334 UGFzc3dvcmQ6\r\n", -4000029, true},
        JudgeCase{"NONE", AUTH_NONE, "250 not a greeting\r\n", -4000029},
        JudgeCase{"HELO", AUTH_NONE, "354 what\r\n", -4000029},
        JudgeCase{"FROM", AUTH_NONE, "354 what\r\n", -4000029},
        JudgeCase{"FROM", AUTH_NONE, "250 ok\r\n", 0},
        JudgeCase{"RCPT", AUTH_NONE, "251 will forward\r\n", 0},
        JudgeCase{"RCPT", AUTH_NONE, "354 what\r\n", -4000029},
        JudgeCase{"DATA", AUTH_NONE, "250 ok\r\n", -4000029},
        JudgeCase{"END", AUTH_NONE, "250 queued\r\n", 0},
        JudgeCase{"END", AUTH_NONE, "354 again\r\n", -4000029},
        JudgeCase{"END", AUTH_NONE, "221 bye\r\n", -4000029},
        JudgeCase{"QUIT", AUTH_NONE, "250 ok\r\n", -4000029},
        JudgeCase{"FROM", AUTH_NONE, "553 sender refused\r\n", -4000032},
        JudgeCase{"FROM", AUTH_NONE, "550 nope\r\n", -4000029},
        JudgeCase{"RCPT", AUTH_NONE, "550 no such user\r\n", -4000032},
        JudgeCase{"RCPT", AUTH_NONE, "451 later\r\n", -4000029},
        JudgeCase{"DATA", AUTH_NONE, "354 go ahead\r\n", 0},
        JudgeCase{"QUIT", AUTH_NONE, "221 bye\r\n", 0},
        JudgeCase{"QUIT", AUTH_NONE, "garbage\r\n", -4000029}));

TEST(SMTPReply, LateRepliesToEhloAreBounded) {
  SMTPReplyContext ctx;
  ctx.command = "EHLO";
  int extra = 0;
  CSMTPReply reply;
  // The 8 is the length of the text with its line end; a literal that changes needs its count
  // changed too.
  reply.Feed("220 hi\r\n", 8);
  // Nothing new is fed between the calls: the same reader and context are judged again, so the
  // count of late replies has to survive from one call to the next.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reply.Judge(ctx, &extra), CSMTPReply::kReadAnother);
  // The fourth reply is EHLO's answer; a 220 is none that lets it go on.
  EXPECT_EQ(reply.Judge(ctx, &extra), -4000029);
}

TEST(SMTPReply, GreetingNotesEsmtpOnlyWithAUserName) {
  // Both values are tried because the same greeting must set the flag with a user name and leave
  // it clear without one. The command stays at its default, which is judged as the greeting.
  for (bool user : {false, true}) {
    SMTPReplyContext ctx;
    ctx.haveUser = user;
    int extra = 0;
    CSMTPReply reply;
    reply.Feed("220 mail ESMTP Exim\r\n", 21);
    EXPECT_EQ(reply.Judge(ctx, &extra), 0);
    EXPECT_EQ(ctx.esmtp, user);
  }
}

TEST(SMTPReply, CramChallengeAndHostNames) {
  SMTPReplyContext ctx;
  ctx.command = "AUTH";
  ctx.method = AUTH_CRAM_MD5;
  int extra = 0;
  CSMTPReply reply;
  const char text[] = "334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n";
  // One is taken off the size to keep the terminating NUL of the array out of the reply.
  reply.Feed(text, sizeof text - 1);
  EXPECT_EQ(reply.Judge(ctx, &extra), 0);
  // The challenge is kept as it came, still in base64, without the "334 " before it and the line
  // end after it.
  EXPECT_EQ(ctx.challenge, "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+");

  // A single-line EHLO reply gives no host names.
  SMTPReplyContext single;
  single.command = "EHLO";
  CSMTPReply one;
  one.Feed("250 mail.orv.test\r\n", 19);
  EXPECT_EQ(one.Judge(single, &extra), 0);
  EXPECT_EQ(single.fullHost, "");
  // A dash line without blank ends the host name at its line end.
  SMTPReplyContext bare;
  bare.command = "EHLO";
  CSMTPReply two;
  two.Feed("250-a.b.c\r\n250 HELP\r\n", 21);
  EXPECT_EQ(two.Judge(bare, &extra), 0);
  EXPECT_EQ(bare.fullHost, "a.b.c");
  // With several dots the short name ends at the first: "a", not "a.b".
  EXPECT_EQ(bare.shortHost, "a");
}

}  // namespace
