// What a mail reader sees: each message is delivered by exim into its maildir and read
// back with python's email package. One row per way a message used to arrive wrong.
// peers: exim
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include "orvnotify/orvnotify.h"
#include "support/MailCheck.hpp"
#include "support/TestEnv.hpp"

namespace {

using orvtest::DeliveredMail;

// Sends messages through the library's C export and checks both the result code and the mail as a
// reader would parse it. The table kRows holds the cases: a row's send function passes its message
// through Send to SendEMail, and its check function looks at the parsed mail. The parameterized
// test makes the token, calls send, waits for the stored copies with FindDelivered and then calls
// check. Rows share the process, so whatever they change in the environment or the trace setting
// has to be put back before send returns. A separate test starts two command line processes to
// compare their Message-IDs.
std::string Port() { return orvtest::PeerValue("exim", "port"); }

// Sets one environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  // The name is kept as a pointer and used again in the destructor, so it must outlive the object;
  // the callers pass literals. A null value leaves the variable as it is and does not unset it.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    // A copy is needed because the setenv below may invalidate the pointer that getenv returned.
    if (m_had) m_old = old;
    if (value != nullptr) setenv(name, value, 1);
  }
  // m_had tells a variable that was empty from one that was not set: the first is set to "" again,
  // the second removed.
  ~ScopedEnv() {
    if (m_had) setenv(m_name, m_old.c_str(), 1);
    else unsetenv(m_name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  bool m_had = false;
  std::string m_old;
};

struct Sent {
  int rc;
  std::string error;  // the C export's error buffer
};

// Wraps SendEMail with exim's port and an error buffer. A null charset leaves the choice to the
// library, which the locale rows rely on.
Sent Send(const char* server, const std::string& subject, const std::string& from, const std::string& to,
          const std::string& message, const char* charset, const char* attachments = nullptr) {
  Sent sent;
  // Starting out empty, the buffer gives an empty string if the call writes nothing to it.
  char error[512] = "";
  sent.rc = SendEMail(server, static_cast<unsigned short>(std::stoi(Port())), subject.c_str(), from.c_str(), to.c_str(),
                      message.c_str(), attachments, charset, error, sizeof error);
  sent.error = error;
  return sent;
}

// One case of the table. The send function does the work when the test runs, so tokens and
// directories are not made while the table is being built.
struct Row {
  const char* fault;
  // Sends one message whose subject and first recipient carry the token.
  std::function<Sent(const std::string& token)> send;
  int rc;
  int delivered;  // copies exim stores
  // May be null, and is not called when nothing was delivered; a row expecting no mail has to put
  // further checks into send.
  std::function<void(const std::string& token, const DeliveredMail& mail, const Sent& sent)> check;
};

// The literal is split because a hex escape takes in all hex digits that follow: "\x9Fe" would be
// read as one number too large for a char.
const std::string kGrosse = "Gr\xC3\xB6\xC3\x9F" "e";  // UTF-8 text typed in a UTF-8 locale

const Row kRows[] = {
    {"a UTF-8 locale labels its text UTF-8",
     [](const std::string& token) {
       // LC_ALL outranks LANG and the other LC_ variables. The object lives until Send has
       // returned, then the old value comes back.
       ScopedEnv all("LC_ALL", "C.UTF-8");
       return Send("127.0.0.1", kGrosse + " " + token, "s@orv.test", token + "@orv.test", kGrosse + "\r\n", nullptr);
     },
     0, 1,
     [](const std::string& token, const DeliveredMail& mail, const Sent&) {
       EXPECT_EQ(mail.Get("header.Subject"), kGrosse + " " + token);
       EXPECT_EQ(mail.Get("part.0.charset"), "utf-8");
       EXPECT_EQ(mail.Get("part.0.text"), kGrosse + "\r\n");  // base64 keeps the bytes
     }},
    {"a Japanese UTF-8 locale labels its text UTF-8, not ISO-2022-JP",
     [](const std::string& token) {
       ScopedEnv all("LC_ALL", "ja_JP.UTF-8");
       // Two characters of three bytes each in UTF-8; the mail must give back the same six bytes.
       return Send("127.0.0.1", "\xE6\x97\xA5\xE6\x9C\xAC " + token, "s@orv.test", token + "@orv.test",
                   "\xE6\x97\xA5\xE6\x9C\xAC", nullptr);
     },
     0, 1,
     [](const std::string& token, const DeliveredMail& mail, const Sent&) {
       EXPECT_EQ(mail.Get("header.Subject"), "\xE6\x97\xA5\xE6\x9C\xAC " + token);
       EXPECT_EQ(mail.Get("part.0.charset"), "utf-8");
       EXPECT_EQ(mail.Get("part.0.text"), "\xE6\x97\xA5\xE6\x9C\xAC");
     }},
    {"a charset the converter does not know is refused before any connection",
     [](const std::string& token) {
       return Send("127.0.0.1", token, "s@orv.test", token + "@orv.test", "text", "bogus-cs");
     },
     -4000023, 0, nullptr},
    {"the Message-ID is valid when the server is ::1",
     [](const std::string& token) { return Send("::1", token, "s@orv.test", token + "@orv.test", "text", "us-ascii"); },
     0, 1,
     [](const std::string&, const DeliveredMail& mail, const Sent&) {
       EXPECT_EQ(mail.Get("header.Message-ID.defects"), "0") << mail.Get("header.Message-ID");
       // An IPv6 address without brackets is not a valid domain after the "@".
       EXPECT_EQ(mail.Get("header.Message-ID").find("@::1"), std::string::npos);
     }},
    {"a 5000-character line arrives whole, in lines SMTP allows",
     [](const std::string& token) {
       // The second line begins with a dot, which SMTP doubles in transit, so the row also checks
       // that exactly one dot arrives.
       return Send("127.0.0.1", token, "s@orv.test", token + "@orv.test", std::string(5000, 'L') + "\r\n.end", "us-ascii");
     },
     0, 1,
     [](const std::string&, const DeliveredMail& mail, const Sent&) {
       EXPECT_EQ(mail.Get("part.0.encoding"), "quoted-printable");
       // SMTP allows 1000 characters a line including CRLF, which leaves 998 for the text.
       EXPECT_LE(std::stoi(mail.Get("maxline")), 998);
       // Quoted-printable text comes back with "\n" line ends, unlike the base64 row above, which
       // kept "\r\n".
       EXPECT_EQ(mail.Get("part.0.text"), std::string(5000, 'L') + "\n.end");
     }},
    {"display names without quotes, for the sender and a recipient",
     [](const std::string& token) {
       // The second address is "b" plus the token, so a search for the token finds both copies.
       return Send("127.0.0.1", token, "Ops <ops@orv.test>", "Dev Team <" + token + "@orv.test>, b" + token + "@orv.test",
                   "text", "us-ascii");
     },
     0, 2,
     [](const std::string& token, const DeliveredMail& mail, const Sent&) {
       EXPECT_EQ(mail.Get("header.From"), "Ops <ops@orv.test>");
       EXPECT_EQ(mail.Get("header.To"), "Dev Team <" + token + "@orv.test>, b" + token + "@orv.test");
     }},
    {"an 8-bit display name is an encoded word outside quotes",
     [](const std::string& token) {
       return Send("127.0.0.1", token, "Ren\xC3\xA9 <r@orv.test>", token + "@orv.test", "text", "utf-8");
     },
     0, 1,
     [](const std::string&, const DeliveredMail& mail, const Sent&) {
       EXPECT_EQ(mail.Get("header.From"), "Ren\xC3\xA9 <r@orv.test>");
       EXPECT_EQ(mail.Get("defects"), "0");
     }},
    {"a server name that does not resolve says so",
     [](const std::string& token) {
       // The top-level domain .invalid is reserved and never resolves.
       return Send("no-such-host.invalid", token, "s@orv.test", token + "@orv.test", "text", "us-ascii");
     },
     -4000006, 0, nullptr},
    {"delivered to some recipients: the refused ones and the server's words",
     [](const std::string& token) {
       return Send("127.0.0.1", token, "s@orv.test", token + "@orv.test, refused" + token + "@orv.test", "text",
                   "us-ascii");
     },
     -4000022, 1,
     [](const std::string& token, const DeliveredMail&, const Sent& sent) {
       // The buffer names the refused address alone, followed by the server's reply; the accepted
       // recipient is left out.
       EXPECT_EQ(sent.error, "<refused" + token + "@orv.test>; server said: 550 no such user");
     }},
    {"every recipient refused: nothing delivered, not a partial delivery",
     [](const std::string& token) {
       return Send("127.0.0.1", token, "s@orv.test", "refused" + token + "@orv.test", "text", "us-ascii");
     },
     -4000032, 0, nullptr},
    {"a missing attachment is named in the trace",
     [](const std::string& token) {
       // The directory goes when this function returns, so the trace must be read in here.
       orvtest::TempDir dir;
       const std::string trace = dir.File("trace.log"), missing = dir.File("missing-" + token + ".txt");
       SetDebugOption(trace.c_str(), 1);
       Sent sent = Send("127.0.0.1", token, "s@orv.test", token + "@orv.test", "text", "us-ascii", missing.c_str());
       SetDebugOption(nullptr, 0);
       // Checked here because this row delivers no mail and a check function would not run.
       EXPECT_NE(orvtest::ReadFile(trace).find("cannot open the attachment \"" + missing + "\""), std::string::npos);
       return sent;
     },
     -4000041, 0, nullptr},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.fault; }

class MailReader : public ::testing::TestWithParam<Row> {};

TEST_P(MailReader, SeesTheMessageAsSent) {
  const Row& row = GetParam();
  const std::string token = orvtest::UniqueToken("reader");
  Sent sent = row.send(token);
  // The result code is compared before the wait for mail, and a mismatch does not stop the test,
  // so both the code and the count are reported.
  EXPECT_EQ(sent.rc, row.rc) << row.fault << ": " << ORVNotifyResultText(sent.rc) << " " << sent.error;
  DeliveredMail mail = orvtest::FindDelivered(token, row.delivered);
  EXPECT_EQ(mail.count, row.delivered) << row.fault;
  if (row.check && mail.count > 0) row.check(token, mail, sent);
}

// Test names may hold letters, digits and underscores only, which rules out the fault sentences.
// The first row is "row0", and a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Faults, MailReader, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return "row" + std::to_string(info.index); });

// Two processes started in the same second send different Message-IDs.
TEST(MailReaderProcesses, MessageIdsDifferAcrossProcesses) {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  ASSERT_NE(cli, nullptr);
  const std::string a = orvtest::UniqueToken("ida"), b = orvtest::UniqueToken("idb");
  auto command = [&](const std::string& token) {
    return std::string(cli) + " mail --server 127.0.0.1 --port " + Port() + " --from s@orv.test --to " + token +
           "@orv.test --subject " + token + " text";
  };
  std::string out;
  // A plain wait returns 0 whatever its jobs returned, so this status says nothing about the
  // sends; the two counts below do.
  ASSERT_EQ(orvtest::RunCommand("(" + command(a) + " & " + command(b) + " & wait) 2>&1", &out), 0) << out;
  DeliveredMail first = orvtest::FindDelivered(a), second = orvtest::FindDelivered(b);
  ASSERT_EQ(first.count, 1);
  ASSERT_EQ(second.count, 1);
  EXPECT_NE(first.Get("header.Message-ID"), second.Get("header.Message-ID"));
  EXPECT_EQ(first.Get("header.Message-ID.defects"), "0");
}

}  // namespace
