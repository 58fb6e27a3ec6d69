// The MSN conversation against a scripted network: the lines and bytes the client sends,
// and the code of each way a server can fail it.
#include "source/notify/im/msn/MsnSession.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>

#include "orvnotify/orvnotify_im.h"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/SocketRef.hpp"
#include "tools/peers/MsnNetwork.hpp"
#include "support/TraceCapture.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using orvtest::MsnNetwork;

// The client's side of one conversation: a deadline, the session that works under it, and the
// plain socket handed over at login. There is a single deadline for login and message, so budgetMs
// covers both together and a slow login leaves less time for the message.
struct Conversation {
  explicit Conversation(int budgetMs = 5000)
      : deadline(Deadline::In(budgetMs)),
        session(deadline),
        socket(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr)) {
    // The socket's own limit stays at 5000 whatever budgetMs is. With the 1500 budget of
    // MsnFailures it is therefore the deadline that has to end a silent wait.
    socket->setTimeOut(5000);
  }
  // Only the dispatch server's address is given; the notification server's comes from the XFR
  // answer. The comma and percent sign in the default password show that the Authorization header
  // carries it unescaped, while the account's @ becomes %40.
  int Login(const MsnNetwork& net, const char* password = "secret,pw%") {
    msn::LoginParameters p;
    p.account = MsnNetwork::kAccount;
    p.password = password;
    p.dispatch = {"127.0.0.1", net.DispatchPort()};
    return session.login(socket.get(), p);
  }
  // Members are initialised in the order of declaration, so deadline has to stay above session,
  // whose constructor takes it.
  Deadline deadline;
  msn::Session session;
  SocketRef socket;
};

TEST(MsnSession, LoginAndMessageAreByteExact) {
  MsnNetwork net;
  net.Start();
  Conversation c;
  ASSERT_EQ(c.Login(net), 0);
  // The capitals are gone in the CAL line expected below: the address is lower-cased before the
  // contact is called.
  ASSERT_EQ(c.session.sendMessage("Buddy@Example.com", "hello", 5), 0);
  // The closing OUT needs the connection, so logout comes before the socket is let go. The
  // recorded traffic is read after the network has stopped.
  c.session.logout();
  c.socket.Reset();
  net.Stop();

  EXPECT_EQ(net.DispatchLines(), (std::vector<std::string>{
                                     "VER 1 MSNP10 MSNP9 CVR0",
                                     "CVR 2 0x0409 winnt 5.1 i386 MSNMSGR 6.2.0137 MSMSGS me@example.com",
                                     "USR 3 TWN I me@example.com",
                                 }));
  // Transaction ids run on from the dispatch server's 1 to 3, so the second server sees VER 4
  // although it is a new connection. OUT carries no id.
  EXPECT_EQ(net.NsLines(), (std::vector<std::string>{
                               "VER 4 MSNP10 MSNP9 CVR0",
                               "CVR 5 0x0409 winnt 5.1 i386 MSNMSGR 6.2.0137 MSMSGS me@example.com",
                               "USR 6 TWN I me@example.com",
                               std::string("USR 7 TWN S ") + MsnNetwork::kTicket,
                               "CHG 8 NLN",
                               "XFR 9 SB",
                               "OUT",
                           }));
  // The switchboard conversation counts its ids from 1 again; CAL takes 2 and the message below
  // takes 3.
  EXPECT_EQ(net.SbLines(), (std::vector<std::string>{
                               "USR 1 me@example.com 17262740.1050826919.32308",
                               "CAL 2 buddy@example.com",
                           }));
  // The 136 counts the bytes after the MSG line: 19 for MIME-Version, 41 for Content-Type, 71 for
  // the format line with the blank line after it, and 5 for "hello". A change to a header or to
  // the text must change the number too.
  EXPECT_EQ(net.MessagePayload(),
            "MSG 3 A 136\r\n"
            "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
            "X-MMS-IM-Format: FN=Microsoft%20Sans%20Serif; EF=; CO=0; CS=0; PF=2\r\n\r\nhello");
  ASSERT_EQ(net.PassportRequests().size(), 1u);
  // The HTTP layer's request layout with the three Passport fields.
  EXPECT_EQ(net.PassportRequests()[0],
            "GET /login2.srf HTTP/1.1\r\nAccept: */*\r\nUser-Agent: MSMSGS\r\nAccept-Language: en-us\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(net.PassportPort()) +
                "\r\nAuthorization: Passport1.4 OrgVerb=GET,OrgURL=http%3A%2F%2Fmessenger%2Emsn%2Ecom,"
                "sign-in=me%40example.com,pwd=secret,pw%," +
                MsnNetwork::kChallenge + "\r\nPragma: no-cache\r\nConnection: Keep-Alive\r\n\r\n");
}


// A closed loopback port refuses a connection at once, so trying it costs next to nothing of the
// caller's time budget.
uint16_t ClosedPort() {
  orvtest::ScriptedServer s;  // bound, then closed: nobody listens there afterwards
  uint16_t port = s.Port();
  s.StopListening();
  return port;
}

// The XFR answer names a dead address first and the real notification server last, so login
// succeeds only if it goes on to the second. The MSG payload is 5 bytes with no line end, so "ILN"
// follows "hello" directly and the client must count bytes to find the next command.
TEST(MsnSession, UnsolicitedLinesAreHandledAndTheSecondServerUsed) {
  MsnNetwork net;
  const std::string ns = "127.0.0.1:" + std::to_string(net.NsPort());
  net.answer["dispatch.USR"] = "XFR 3 NS 127.0.0.1:" + std::to_string(ClosedPort()) + " 0 " + ns + "\r\n";
  net.answer["ns.CHG"] =
      "MSG Hotmail Hotmail 5\r\nhello"
      "ILN 8 NLN buddy@example.com Buddy\r\n"
      "CHL 0 29409134351025259292\r\n"
      "CHG 8 NLN 0\r\n";
  // The answer to USR S and a challenge in one segment.
  net.answer["ns.USRS"] = "USR 7 OK me@example.com me@example.com 1 0\r\nCHL 0 29409134351025259292\r\n";
  net.Start();
  // Capturing starts before the session exists, so login, message and logout all fall within the
  // captured text.
  orvtest::TraceCapture trace;
  Conversation c;
  ASSERT_EQ(c.Login(net), 0);
  ASSERT_EQ(c.session.sendMessage(MsnNetwork::kContact, "hi", 2), 0);
  c.session.logout();
  c.socket.Reset();
  net.Stop();
  const std::string digest = "d0fb4be2ee5b29c5dbe26cf26d1b4b9a";
  // The first challenge arrives with the answer to USR 7, yet its reply is QRY 9, after CHG 8.
  // Bytes read beyond the awaited line must therefore be kept and handled in the next wait. The
  // second challenge, inside the CHG answer, gets QRY 10, which moves XFR to 11. Both challenges
  // are the same text, hence one digest.
  EXPECT_EQ(net.NsLines(), (std::vector<std::string>{
                               "VER 4 MSNP10 MSNP9 CVR0",
                               "CVR 5 0x0409 winnt 5.1 i386 MSNMSGR 6.2.0137 MSMSGS me@example.com",
                               "USR 6 TWN I me@example.com",
                               std::string("USR 7 TWN S ") + MsnNetwork::kTicket,
                               "CHG 8 NLN",
                               "QRY 9 msmsgs@msnmsgr.com 32 " + digest,
                               "QRY 10 msmsgs@msnmsgr.com 32 " + digest,
                               "XFR 11 SB",
                               "OUT",
                           }));
  // The raw stream is searched because the split lines cannot show this: the digest is a payload
  // of exactly 32 bytes, and the next command starts right behind it.
  EXPECT_NE(net.NsReceived().find("QRY 9 msmsgs@msnmsgr.com 32\r\n" + digest + "QRY 10"), std::string::npos)
      << "no line end after the digest";
  // Password, ticket, challenge digest and switchboard key must stay out of the trace, even though
  // all of them went over the wire in this run.
  const std::string text = trace.Text();
  for (const char* secret : {"secret,pw%", "TICKET123", "d0fb4be2ee5b29c5dbe26cf26d1b4b9a", "17262740.1050826919"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// One row of the failure table. The keys of answer name a server and the command it answers, such
// as "ns.CHG"; a value is either the bytes to send or a behaviour in angle brackets, such as
// "<close>". Rows with an empty passport list can still get past Passport, as those with usrSent
// true show.
struct Failure {
  const char* name;
  std::map<std::string, std::string> answer;
  std::vector<std::string> passport;
  int expected;
  bool usrSent;  // did USR S reach the notification server
};

class MsnFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(MsnFailures, EndWithTheStepsCode) {
  const Failure& f = GetParam();
  MsnNetwork net;
  net.answer = f.answer;
  net.passport = f.passport;

  // Longer than the 2500 ms allowed below, so a client that merely waited for the server to end
  // its silence would fail the time check.
  net.silenceMs = 3000;
  net.Start();
  Conversation c(1500);
  auto started = Clock::now();
  int r = c.Login(net);
  // The message is tried only after a good login, so r holds the code of the first step that
  // failed. For "217 after CAL" login returns 0 and the code comes from sendMessage.
  if (r == 0) r = c.session.sendMessage(MsnNetwork::kContact, "hi", 2);
  // Taken before the teardown, so that stopping the network does not count against the client.
  auto took = Clock::now() - started;
  c.socket.Reset();
  net.Stop();
  EXPECT_EQ(r, f.expected) << f.name;
  EXPECT_LT(took, std::chrono::milliseconds(1500 + 1000)) << f.name;
  // The earlier USR line reads "TWN I", so this text appears only once the client has presented
  // its ticket.
  bool usr = net.NsReceived().find("TWN S ") != std::string::npos;
  EXPECT_EQ(usr, f.usrSent) << f.name;
}

std::string Redirect(const std::string& location);

TEST(MsnSession, OneRedirectToAnotherHttpsAddressIsFollowed) {
  MsnNetwork net;
  net.passport = {Redirect("https://{passport}/second.srf"), MsnNetwork::Ok200()};
  net.Start();
  Conversation c;
  EXPECT_EQ(c.Login(net), 0);
  c.socket.Reset();
  net.Stop();
  ASSERT_EQ(net.PassportRequests().size(), 2u);
  // rfind with position 0 can match only at the start, which makes this a test of the request's
  // first line.
  EXPECT_EQ(net.PassportRequests()[1].rfind("GET /second.srf HTTP/1.1\r\n", 0), 0u);
}

// The certificate is refused in the handshake itself: the server never completes it, gets
// no request, and the login fails with the TLS code (exit status 8).
TEST(MsnSession, APassportCertificateThatFailsTheCheckGetsNoRequest) {
  for (auto kind : {orvtest::TlsTestCA::kSelfSigned, orvtest::TlsTestCA::kExpired, orvtest::TlsTestCA::kOtherHost}) {
    MsnNetwork net;
    net.passportCertificate = kind;
    net.Start();
    Conversation c;
    EXPECT_EQ(c.Login(net), ORV_IM_TLS_FAILED) << kind;
    c.socket.Reset();
    net.Stop();
    // The refused connection is still recorded, as an empty request with an incomplete handshake,
    // so the two indexes below are valid.
    ASSERT_EQ(net.PassportRequests().size(), 1u);
    EXPECT_EQ(net.PassportRequests()[0], "") << kind;
    EXPECT_FALSE(net.PassportHandshakes()[0]) << kind;
    for (const std::string& line : net.NsLines()) EXPECT_EQ(line.find("TWN S"), std::string::npos);
  }
}

std::string Redirect(const std::string& location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + location +
         "\r\nAuthentication-Info: Passport1.4 da-status=redir\r\nContent-Length: 0\r\n\r\n";
}

// The line is 9006 bytes with its prefix and line end. Only its length sets it apart, and the
// table expects an I/O failure for it, not a timeout.
const std::string kLongLine = "ILN " + std::string(9000, 'x') + "\r\n";

// The codes separate a server that says no from one that makes no sense: a 401 or a success
// without from-PP is a refusal, a missing da-status is unexpected. "endless ILN" must time out
// just like silence, so steady traffic may not extend the deadline. The bad XFR row has a
// 200-character host and a port, 70000, above 65535.
INSTANTIATE_TEST_SUITE_P(
    Table, MsnFailures,
    ::testing::Values(
        Failure{"passport 401", {}, {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"}, ORV_IM_REFUSED, false},
        Failure{"no from-PP", {},
                {"HTTP/1.1 200 OK\r\nAuthentication-Info: Passport1.4 da-status=success\r\nContent-Length: 0\r\n\r\n"},
                ORV_IM_REFUSED, false},
        Failure{"no da-status", {},
                {"HTTP/1.1 200 OK\r\nAuthentication-Info: Passport1.4 from-PP='t=x',ru=http:\r\n"
                 "Content-Length: 0\r\n\r\n"},
                ORV_IM_UNEXPECTED, false},
        Failure{"302 to http", {}, {Redirect("http://127.0.0.1:1/login2.srf")}, ORV_IM_UNEXPECTED, false},
        Failure{"911 after USR S", {{"ns.USRS", "911 7\r\n"}}, {}, ORV_IM_REFUSED, true},
        Failure{"217 after CAL", {{"sb.CAL", "217 2\r\n"}}, {}, ORV_IM_NOT_REACHED, true},
        Failure{"close after VER", {{"dispatch.VER", "<close>"}}, {}, ORV_IM_IO_FAILED, false},
        Failure{"close after USR I", {{"ns.USRI", "<close>"}}, {}, ORV_IM_IO_FAILED, false},
        Failure{"silence at CVR", {{"ns.CVR", "<silence>"}}, {}, ORV_IM_TIMEOUT, false},
        Failure{"silence at CHG", {{"ns.CHG", "<silence>"}}, {}, ORV_IM_TIMEOUT, true},
        Failure{"silence at the dispatch server", {{"dispatch.VER", "<silence>"}}, {}, ORV_IM_TIMEOUT, false},
        Failure{"endless ILN", {{"ns.CHG", "<endless ILN>"}}, {}, ORV_IM_TIMEOUT, true},
        Failure{"302 twice", {}, {Redirect("https://{passport}/a"), Redirect("https://{passport}/b")},
                ORV_IM_REFUSED, false},
        Failure{"9000-byte line", {{"ns.CHG", kLongLine}}, {}, ORV_IM_IO_FAILED, true},
        Failure{"MSG 99999999999", {{"ns.CHG", "MSG Hotmail Hotmail 99999999999\r\n"}}, {}, ORV_IM_IO_FAILED, true},
        Failure{"XFR NS bad addresses",
                {{"dispatch.USR", "XFR 3 NS " + std::string(200, 'h') + ":1863 0 127.0.0.1:70000\r\n"}}, {},
                ORV_IM_UNEXPECTED, false},
        Failure{"XFR SB without CKI", {{"ns.XFR", "XFR 9 SB 127.0.0.1:1870\r\n"}}, {}, ORV_IM_IO_FAILED, true},
        Failure{"dispatch not VER", {{"dispatch.VER", "500 1\r\n"}}, {}, ORV_IM_UNEXPECTED, false}),
    [](const ::testing::TestParamInfo<Failure>& info) {
      std::string name;
      // GoogleTest accepts only letters, digits and underscores in these names and needs them
      // unique, so "302 to http" becomes 302_to_http. The cast is needed because isalnum is
      // undefined for negative char values.
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
