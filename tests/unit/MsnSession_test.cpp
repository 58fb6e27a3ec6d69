// The MSN conversation against a scripted network: the lines and bytes the client sends,
// and the code of each way a server can fail it.
#include "source/notify/im/msn/MsnSession.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "orvnotify/orvnotify_im.h"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/SocketRef.hpp"
#include "support/MsnNetwork.hpp"
#include "support/TraceCapture.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using orvtest::MsnNetwork;

struct Conversation {
  explicit Conversation(int budgetMs = 5000)
      : end(Clock::now() + std::chrono::milliseconds(budgetMs)),
        session([this] {
          return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        }),
        socket(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr)) {
    socket->setTimeOut(5000);
  }
  int Login(const MsnNetwork& net, const char* password = "secret,pw%") {
    msn::LoginParameters p;
    p.account = MsnNetwork::kAccount;
    p.password = password;
    p.dispatch = {"127.0.0.1", net.DispatchPort()};
    return session.login(socket.get(), p);
  }
  Clock::time_point end;
  msn::Session session;
  SocketRef socket;
};

TEST(MsnSession, LoginAndMessageAreByteExact) {
  MsnNetwork net;
  net.Start();
  Conversation c;
  ASSERT_EQ(c.Login(net), 0);
  ASSERT_EQ(c.session.sendMessage("Buddy@Example.com", "hello", 5), 0);
  c.session.logout();
  net.Stop();

  EXPECT_EQ(net.DispatchLines(), (std::vector<std::string>{
                                     "VER 1 MSNP10 MSNP9 CVR0",
                                     "CVR 2 0x0409 winnt 5.1 i386 MSNMSGR 6.2.0137 MSMSGS me@example.com",
                                     "USR 3 TWN I me@example.com",
                                 }));
  EXPECT_EQ(net.NsLines(), (std::vector<std::string>{
                               "VER 4 MSNP10 MSNP9 CVR0",
                               "CVR 5 0x0409 winnt 5.1 i386 MSNMSGR 6.2.0137 MSMSGS me@example.com",
                               "USR 6 TWN I me@example.com",
                               std::string("USR 7 TWN S ") + MsnNetwork::kTicket,
                               "CHG 8 NLN",
                               "XFR 9 SB",
                               "OUT",
                           }));
  EXPECT_EQ(net.SbLines(), (std::vector<std::string>{
                               "USR 1 me@example.com 17262740.1050826919.32308",
                               "CAL 2 buddy@example.com",
                           }));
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

}  // namespace
