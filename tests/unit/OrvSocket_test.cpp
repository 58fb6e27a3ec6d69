// OrvSocket against loopback peers made here: connect outcomes and their public codes,
// recv with and without "all", recvln, time-outs, resets, UDP, and the instance counter.
#include "source/util/net/OrvSocket.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "source/platform/SocketPlatform.hpp"
#include "source/util/net/SocketRef.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "tools/peers/SockAddr.hpp"
#include "support/UdpReceiver.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using SocketPtr = SocketRef;

// Makes a socket without a proxy and hands the pointer to a SocketRef. No system handle exists
// until create is called.
SocketPtr NewSocket() { return SocketPtr(OrvSocket::CreateInstance(0, nullptr, 0, nullptr, nullptr)); }

// A connected stream socket to host:port with the given time-out.
SocketPtr Connected(const char* host, uint16_t port, int timeoutMs) {
  // The address is prepared first because its family decides which handle create makes. The last
  // argument of connect is 0, so the wait is the one given to setTimeOut. The checks are EXPECT,
  // since ASSERT cannot be used in a function that returns a value; a caller gets the socket back
  // even if a step failed.
  SocketPtr s = NewSocket();
  EXPECT_TRUE(s->PrepareAddressInfo(host, port));
  s->setTimeOut(timeoutMs);
  EXPECT_TRUE(s->create(s->preparedFamily(), 0, SOCK_STREAM, nullptr));
  EXPECT_TRUE(s->connect(host, port, 0)) << s->internalError();
  return s;
}

// Binds fd to the loopback address of its family on a free port; returns the port.
uint16_t BindLoopback(int fd, int family) {
  // Port 0 lets the system choose a free port. A result of 0 therefore can only mean failure,
  // which callers may test for.
  sockaddr_storage ss;
  socklen_t len = orvtest::MakeSockAddr(family == AF_INET6 ? "::1" : "127.0.0.1", 0, &ss);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) return 0;
  return orvtest::BoundPort(fd);
}

// A port on which nothing listens: bound, then closed again.
uint16_t ClosedPort(int family) {
  // The socket is bound but never listens, so a later connect to this port is refused.
  int fd = ::socket(family, SOCK_STREAM, 0);
  uint16_t port = BindLoopback(fd, family);
  ::close(fd);
  return port;
}

TEST(OrvSocket, PublicCodesFollowTheMapping) {
  // Several internal codes share one public code, so the public one cannot be mapped back. Note
  // the crossing pair: internal -7 becomes -8, and internal -8 becomes -7. A value outside the
  // table, such as 5, gives -9998.
  struct Row {
    int internal, expected;
  } rows[] = {
      {0, 0},     {5, -9998}, {-8, -7},  {-7, -8},   {-5, -6},   {-63, -33}, {-13, -31}, {-51, -27},
      {-53, -27}, {-62, -27}, {-1, -28}, {-10, -28}, {-11, -28}, {-14, -28}, {-18, -28}, {-50, -28},
  };
  for (const Row& r : rows) EXPECT_EQ(OrvSocket::PublicCode(r.internal), r.expected) << r.internal;
  EXPECT_STREQ(OrvSocket::ErrorText(-13), "Timeout");
  EXPECT_STREQ(OrvSocket::ErrorText(-53), "can't connect to host through proxy");
  EXPECT_STREQ(OrvSocket::ErrorText(-18), "TLS handshake failed");
}

TEST(OrvSocket, RefusedConnectionIsReportedAfterTheWait) {
  // Linux reports a refused loopback connection once the non-blocking connect is pending,
  // so it arrives as a failed wait (-7), whose public code is -8.
  for (const char* host : {"127.0.0.1", "::1"}) {
    // The closed port must belong to the same family as the address that is tried.
    uint16_t port = ClosedPort(std::string(host) == "::1" ? AF_INET6 : AF_INET);
    SocketPtr s = NewSocket();
    ASSERT_TRUE(s->PrepareAddressInfo(host, port));
    // Five seconds is far more than a refusal needs, so a time-out cannot be mistaken for one.
    s->setTimeOut(5000);
    ASSERT_TRUE(s->create(s->preparedFamily(), 0, SOCK_STREAM, nullptr));
    EXPECT_FALSE(s->connect(host, port, 0));
    EXPECT_EQ(s->internalError(), OrvSocket::ERR_CONNECT) << host;
    EXPECT_EQ(s->LastError(), -8) << host;
  }
}

TEST(OrvSocket, ConnectRefusedAtOnceIsAConnectFailure) {
  // In a network namespace of its own (lo down) the system refuses at once: nothing is
  // sent. A plain socket has no proxy to blame.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, which skips the exit handlers and buffered output inherited
  // from the test program. Its exit status names the step that failed: 2 for the set-up, 3 for a
  // connect that succeeded, 4 and 5 for the wrong code. 77 means the system did not permit a new
  // namespace.
  if (child == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(77);
    SocketPtr s = NewSocket();
    if (!s->PrepareAddressInfo("127.0.0.1", 1) || !s->create(AF_INET, 0, SOCK_STREAM, nullptr)) _exit(2);
    if (s->connect("127.0.0.1", 1, 2000)) _exit(3);
    if (s->internalError() != OrvSocket::ERR_CONNECT) _exit(4);
    _exit(s->LastError() == ORV_SOCK_CONNECT_FAILED ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to read, so this must hold first.
  ASSERT_TRUE(WIFEXITED(status));
  // Lack of permission for a namespace says nothing about the socket, so the test is skipped
  // rather than failed.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OrvSocket, AHandleOfTheOtherFamilyIsMadeAgainForTheAddress) {
  // An IPv4 handle towards an IPv6 address: connect makes the socket the address needs.
  orvtest::ScriptedServer server("::1");
  // The script's steps are queued before Start runs them.
  server.Close();
  server.Start();
  SocketPtr s = NewSocket();
  // The handle is made before the address is prepared, which is what sets up the mismatch of
  // families.
  ASSERT_TRUE(s->create(AF_INET, 0, SOCK_STREAM, nullptr));
  ASSERT_TRUE(s->PrepareAddressInfo("::1", server.Port()));
  EXPECT_TRUE(s->connect("::1", server.Port(), 2000));
  server.Join();
}

TEST(OrvSocket, NegativeTimeOutFailsAtOnce) {
  orvtest::ScriptedServer server;
  server.Start();
  SocketPtr s = NewSocket();
  // Connect gets 0 as its own limit below, so the negative value set here applies.
  s->setTimeOut(-1);
  ASSERT_TRUE(s->create(AF_INET, 0, SOCK_STREAM, nullptr));
  auto start = Clock::now();
  EXPECT_FALSE(s->connect("127.0.0.1", server.Port(), 0));
  // Half a second is a generous bound for a call that must not wait at all.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  // The outcome is reported as a time-out, not as a failed connection.
  EXPECT_EQ(s->LastError(), -31);
  // The server gets its connection from a plain client so its thread ends.
  SocketPtr other = Connected("127.0.0.1", server.Port(), 2000);
}

TEST(OrvSocket, PeerThatNeverAcceptsTimesOut) {
  // A listener with a full accept queue drops further SYNs, so the connect stays pending.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  uint16_t port = BindLoopback(listener, AF_INET);
  ASSERT_NE(port, 0);
  // Even with a backlog of 0 the system may complete a connection or more by itself, so the number
  // of connects needed to fill the queue is not fixed.
  ASSERT_EQ(::listen(listener, 0), 0);
  // Keeps the successful connections open; closing them would weaken the hold on the queue that
  // the test depends on.
  std::vector<SocketPtr> fillers;
  bool timedOut = false;
  // Stops at the first connect that times out. Eight attempts at 300 ms each bound the test if
  // none does.
  for (int i = 0; i < 8 && !timedOut; ++i) {
    SocketPtr s = NewSocket();
    ASSERT_TRUE(s->create(AF_INET, 0, SOCK_STREAM, nullptr));
    // Here the limit is passed to connect itself and not through setTimeOut.
    if (!s->connect("127.0.0.1", port, 300)) {
      EXPECT_EQ(s->internalError(), OrvSocket::ERR_TIMEOUT);
      EXPECT_EQ(s->LastError(), -31);
      timedOut = true;
    }
    fillers.push_back(std::move(s));
  }
  EXPECT_TRUE(timedOut);
  ::close(listener);
}

TEST(OrvSocket, SilentPeerTimesOutEveryRead) {
  orvtest::ScriptedServer server;
  // The silence of 3000 ms outlasts all reads below, whose waits add up to about 1600 ms, so the
  // close cannot end one of them early.
  server.Pause(3000).Close();
  server.Start();
  SocketPtr s = Connected("127.0.0.1", server.Port(), 1000);
  char buf[64];
  auto start = Clock::now();
  // recv gives 0 on a time-out, the same as on a close without data; only internalError tells the
  // two apart.
  EXPECT_EQ(s->recv(buf, sizeof buf, true, 0), 0);
  EXPECT_EQ(s->internalError(), OrvSocket::ERR_TIMEOUT);
  EXPECT_EQ(s->LastError(), -31);
  auto spent = Clock::now() - start;
  // The lower bound shows that the call did wait, with 100 ms of tolerance. The upper one shows
  // that it waited only once.
  EXPECT_GE(spent, std::chrono::milliseconds(900));
  EXPECT_LT(spent, std::chrono::milliseconds(2000));
  s->setTimeOut(300);
  // Unlike recv, recvln and recvWithTimeOut return the error code itself.
  EXPECT_EQ(s->recvln(buf, sizeof buf, 0, 0), OrvSocket::ERR_TIMEOUT);
  EXPECT_EQ(s->recvWithTimeOut(buf, sizeof buf, 0), OrvSocket::ERR_TIMEOUT);
  // Zero means something different to recvWithTimeOut than to recv, which in the next test waits
  // for pieces 50 ms apart under the same setting.
  s->setTimeOut(0);
  start = Clock::now();
  EXPECT_EQ(s->recvWithTimeOut(buf, sizeof buf, 0), OrvSocket::ERR_TIMEOUT);  // zero only polls
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
}

TEST(OrvSocket, RecvWithAllCollectsUntilTheLengthOrTheClose) {
  const std::string payload(40, 'x');
  // Run without a time-out and with one, since both must collect the same bytes.
  for (int timeout : {0, 3000}) {
    orvtest::ScriptedServer server;
    server.SendInPieces(payload, 10, 50).Close();
    server.Start();
    SocketPtr s = Connected("127.0.0.1", server.Port(), timeout);
    char buf[100];
    // The buffer has room for 100 bytes, so only the close can end the call. The 40 bytes received
    // by then are a success, not an error.
    EXPECT_EQ(s->recv(buf, sizeof buf, true, 0), 40) << timeout;
    EXPECT_EQ(s->internalError(), 0);
    EXPECT_EQ(std::string(buf, 40), payload);
  }
}

TEST(OrvSocket, RecvWithoutAllReturnsAfterOneChunk) {
  orvtest::ScriptedServer server;
  server.SendInPieces(std::string(40, 'y'), 10, 100).Close();
  server.Start();
  SocketPtr s = Connected("127.0.0.1", server.Port(), 3000);
  char buf[100];
  int n = s->recv(buf, sizeof buf, false, 0);
  EXPECT_GT(n, 0);
  // The pieces are 100 ms apart, so a call that returns after the first chunk cannot hold all 40
  // bytes. The exact count is left open because TCP does not preserve the boundaries of the
  // pieces.
  EXPECT_LT(n, 40);
  EXPECT_EQ(s->internalError(), 0);
}

TEST(OrvSocket, NoDelayIsSetOnAConnectedSocketOnly) {
  SocketPtr unopened = NewSocket();
  // Before create there is no handle to set the option on.
  EXPECT_FALSE(unopened->setNoDelay());
  orvtest::ScriptedServer server;
  server.Close();
  server.Start();
  SocketPtr s = Connected("127.0.0.1", server.Port(), 3000);
  ASSERT_TRUE(s->setNoDelay());
  int value = 0;
  socklen_t length = sizeof value;
  // Asks the system for the option rather than trusting the return value. Any value but zero means
  // that it is on.
  ASSERT_EQ(::getsockopt(s->handle(), IPPROTO_TCP, TCP_NODELAY, &value, &length), 0);
  EXPECT_NE(value, 0);
}

TEST(OrvSocket, ResetPeerGivesConnectionReset) {
  orvtest::ScriptedServer server;
  // The reset waits for one byte, so it cannot strike while the connection is still being made.
  server.ExpectBytes(1).Reset();
  server.Start();
  SocketPtr s = Connected("127.0.0.1", server.Port(), 3000);
  ASSERT_EQ(s->send("a", 1, true, 0), 1);
  // Joining the server guarantees that the reset has been issued before the read begins.
  server.Join();
  char buf[16];
  // As with a time-out, the return value is 0 and the reason stands in internalError.
  EXPECT_EQ(s->recv(buf, sizeof buf, true, 0), 0);
  EXPECT_EQ(s->internalError(), OrvSocket::ERR_RESET);
  EXPECT_EQ(s->LastError(), -28);
}

TEST(OrvSocket, SendToAVanishedPeerFailsWithoutSignal) {
  orvtest::ScriptedServer server;
  // The peer resets as soon as its script runs, without reading anything.
  server.Reset();
  server.Start();
  SocketPtr s = Connected("127.0.0.1", server.Port(), 2000);
  server.Join();
  std::string block(64 * 1024, 'z');
  int failures = 0;
  // The first write may still be accepted; later ones meet the reset. SIGPIPE would end
  // this process.
  for (int i = 0; i < 20 && failures == 0; ++i) {
    // The pause after each attempt gives the reset time to arrive, and the loop ends at the first
    // failure.
    if (s->sendWithTimeOut(block.data(), static_cast<int>(block.size()), 0) < 0) ++failures;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(s->internalError(), OrvSocket::ERR_SEND);
  // On the same broken connection sendWithTimeOut leaves ERR_SEND, whereas send records ERR_RESET.
  // Callers that tell the codes apart depend on which of the two they used.
  s->send(block.data(), static_cast<int>(block.size()), true, 0);
  EXPECT_EQ(s->internalError(), OrvSocket::ERR_RESET);
}

TEST(OrvSocket, RecvlnCases) {
  // Each row reads twice from one connection, because the second call shows how much of the stream
  // the first one consumed.
  struct Row {
    const char* name;
    std::string wire;
    int capacity;
    int expected;
    std::string stored;
    bool terminated;
    int nextExpected;  // a second recvln on the same connection
    std::string nextStored;
  } rows[] = {
      {"crlf", "HELLO\r\nNEXT\r\n", 32, 5, "HELLO", true, 4, "NEXT"},
      {"lf only", "abc\nd", 32, 3, "abc", true, 1, "d"},
      {"closed before any byte", "", 32, -1, "", false, -1, ""},
      {"overlong drops one byte", "ABCDEFG\r\n", 4, 4, "ABCD", false, 2, "FG"},
      {"empty line", "\r\nX\n", 8, 0, "", true, 1, "X"},
  };
  for (const Row& r : rows) {
    orvtest::ScriptedServer server;
    server.Send(r.wire).Close();
    server.Start();
    SocketPtr s = Connected("127.0.0.1", server.Port(), 3000);
    char buf[64];
    // The '#' fill reveals whether a terminator was written. In the overlong case buf[4] lies just
    // past the stated capacity and must still hold '#'.
    std::memset(buf, '#', sizeof buf);
    ASSERT_EQ(s->recvln(buf, r.capacity, 0, 0), r.expected) << r.name;
    // A result of -1 stores no line, and it must not be used as a length or an index below.
    if (r.expected >= 0) {
      EXPECT_EQ(std::string(buf, r.expected), r.stored) << r.name;
      EXPECT_EQ(buf[r.expected] == '\0', r.terminated) << r.name;
    }
    // Filled again, so that text left from the first line cannot pass for the second.
    std::memset(buf, '#', sizeof buf);
    ASSERT_EQ(s->recvln(buf, r.capacity, 0, 0), r.nextExpected) << r.name;
    if (r.nextExpected >= 0) {
      EXPECT_EQ(std::string(buf, r.nextExpected), r.nextStored) << r.name;
    }
  }
}

TEST(OrvSocket, ConnectsOverIPv6AndSendsWhole) {
  orvtest::ScriptedServer server("::1");
  server.ExpectLine().Send("ok\r\n").Close();
  server.Start();
  SocketPtr s = Connected("::1", server.Port(), 3000);
  // The family comes from the prepared address, not from a setting of the socket.
  EXPECT_EQ(s->preparedFamily(), AF_INET6);
  // Success means the full length of 6, line end included.
  EXPECT_EQ(s->sendWithTimeOut("PING\r\n", 6, 0), 6);
  char buf[16];
  EXPECT_EQ(s->recvln(buf, sizeof buf, 0, 0), 2);
  EXPECT_STREQ(buf, "ok");
  // The server's thread gathers the lines, so they are read only after it has ended.
  server.Join();
  ASSERT_EQ(server.Lines().size(), 1u);
  EXPECT_EQ(server.Lines()[0], "PING");
}

TEST(OrvSocket, UdpSendAndReceive) {
  for (int family : {AF_INET, AF_INET6}) {
    const char* host = family == AF_INET6 ? "::1" : "127.0.0.1";
    orvtest::UdpReceiver peer(host);
    SocketPtr s = NewSocket();
    // Stores the destination that sendTo uses below, where the host is null and the port 0.
    ASSERT_TRUE(s->PrepareAddressInfo(host, peer.Port()));
    s->setTimeOut(2000);
    ASSERT_TRUE(s->create(s->preparedFamily(), 0, SOCK_DGRAM, nullptr));
    int one = 1000;
    EXPECT_TRUE(s->setOpts(3, &one, 4, 0));
    // The same value is refused under option number 9, so the number decides.
    EXPECT_FALSE(s->setOpts(9, &one, 4, 0));
    EXPECT_EQ(s->sendTo("trap", 4, nullptr, 0, 0), 4);
    // The peer answers the address the datagram came from, so the reply reaches this socket
    // without a bind.
    EXPECT_EQ(peer.ReceiveAndAnswer("back"), "trap");
    char buf[16];
    EXPECT_EQ(s->recvFromWithTimeout(buf, sizeof buf, 0), 4);
    EXPECT_EQ(std::string(buf, 4), "back");
    s->setTimeOut(200);
    // The only answer has already been taken, so this call must run into the shorter limit of 200
    // ms.
    EXPECT_EQ(s->recvFromWithTimeout(buf, sizeof buf, 0), OrvSocket::ERR_TIMEOUT);
    // recvFrom reports the source and leaves the prepared destination alone.
    EXPECT_EQ(s->sendTo("again", 5, nullptr, 0, 0), 5);
    EXPECT_EQ(peer.ReceiveAndAnswer("from"), "again");
    std::string from;
    unsigned short fromPort = 0;
    // Returns the length and fills in both the sender's address as text and its port.
    EXPECT_EQ(s->recvFrom(buf, sizeof buf, &from, &fromPort, 0), 4);
    EXPECT_EQ(from, host);
    EXPECT_EQ(fromPort, peer.Port());
  }
}

TEST(OrvSocket, ListenAndAccept) {
  SocketPtr server = NewSocket();
  ASSERT_TRUE(server->create(AF_INET, 0, SOCK_STREAM, nullptr));
  // Port 0 asks for a free one; BoundPort reads the choice back from the handle.
  ASSERT_TRUE(server->bind(0, "127.0.0.1"));
  ASSERT_TRUE(server->listen(4));
  // The client can finish connecting before accept is called, because the system completes
  // connections for a listening socket. One thread is therefore enough here.
  SocketPtr client = Connected("127.0.0.1", orvtest::BoundPort(server->handle()), 2000);
  std::string peer;
  // accept returns a new socket, which the SocketRef takes over, and writes the peer's address
  // into the string.
  SocketPtr accepted(server->accept(&peer));
  ASSERT_NE(accepted.get(), nullptr);
  EXPECT_EQ(peer, "127.0.0.1");
  EXPECT_EQ(client->send("hi\n", 3, true, 0), 3);
  // The accepted socket is given a time-out of its own, so a lost message cannot hang the test.
  accepted->setTimeOut(2000);
  char buf[8];
  // The count of 2 leaves out the line end, and the text is terminated.
  EXPECT_EQ(accepted->recvln(buf, sizeof buf, 0, 0), 2);
  EXPECT_STREQ(buf, "hi");
}

TEST(OrvSocket, StartupRunsOnceForTwoLiveSockets) {
  // The counters cover the whole process, so only differences are compared. The test needs a start
  // with no other live socket; otherwise creating the first one would not trigger a startup.
  long startups = SocketPlatformStartups(), cleanups = SocketPlatformCleanups();
  OrvSocket* first = OrvSocket::CreateInstance(0, nullptr, 0, nullptr, nullptr);
  // A socket with proxy settings counts like any other, and the second instance must not start the
  // platform again.
  OrvSocket* second = OrvSocket::CreateInstance(5, "proxy", 1080, nullptr, nullptr);
  EXPECT_EQ(SocketPlatformStartups(), startups + 1);
  // A new instance holds one reference and addRef makes it two, so the releases return 1 and then
  // 0.
  EXPECT_EQ(first->addRef(), first);
  EXPECT_EQ(first->release(), 1);
  EXPECT_EQ(first->release(), 0);
  // The first socket is gone but the second still lives, so no cleanup may have happened yet.
  EXPECT_EQ(SocketPlatformCleanups(), cleanups);
  // The last release of the last socket triggers the one cleanup.
  EXPECT_EQ(second->release(), 0);
  EXPECT_EQ(SocketPlatformCleanups(), cleanups + 1);
  EXPECT_EQ(SocketPlatformStartups(), startups + 1);
}

TEST(OrvSocket, CloneKeepsTheTimeOutAndTheDeadlineOnly) {
  // The model gets more than the copy should take over: an address and an open handle as well.
  SocketPtr model = NewSocket();
  model->setTimeOut(5000);
  model->setDeadline(Deadline::In(60000));
  ASSERT_TRUE(model->PrepareAddressInfo("127.0.0.1", 25));
  ASSERT_TRUE(model->create(AF_INET, 0, SOCK_STREAM, nullptr));
  SocketPtr copy(OrvSocket::CreateInstance(model.get()));
  ASSERT_NE(copy.get(), nullptr);
  EXPECT_EQ(copy->getTimeOut(), 5000);
  EXPECT_TRUE(copy->deadline().IsSet());
  // The copy shares the running deadline, so the time left can only be 60000 ms or less.
  EXPECT_LE(copy->deadline().LeftMs(), 60000);
  // -1 means no handle: the copy has to call create itself, and the two sockets never share one.
  EXPECT_EQ(copy->handle(), -1);
  char buf[4];
  // Without a handle or address the call fails through internalError, again with a return value of
  // 0.
  EXPECT_EQ(copy->recvFrom(buf, sizeof buf, nullptr, nullptr, 0), 0);  // nothing prepared
  EXPECT_EQ(copy->internalError(), OrvSocket::ERR_UNKNOWN);
}

TEST(OrvSocket, ConnectWithoutAResolvableNameSaysSo) {
  // Names under "invalid" are reserved and never resolve, so the outcome does not depend on the
  // network's name server.
  SocketPtr s = NewSocket();
  ASSERT_TRUE(s->create(AF_INET, 0, SOCK_STREAM, nullptr));
  EXPECT_FALSE(s->PrepareAddressInfo("no-such-host.invalid", 25));
  EXPECT_EQ(s->LastError(), ORV_SOCK_UNRESOLVED);
  // connect does not rely on the earlier failure to prepare; it reports the unresolved name in its
  // own right.
  EXPECT_FALSE(s->connect("no-such-host.invalid", 25, 1000));
  EXPECT_EQ(s->internalError(), OrvSocket::ERR_RESOLVE);
  EXPECT_EQ(s->LastError(), ORV_SOCK_UNRESOLVED);
}

TEST(OrvSocket, GetHostByName) {
  // The nines would show up if a successful call left the bytes unwritten.
  unsigned char a[4] = {9, 9, 9, 9};
  EXPECT_EQ(OrvSocket::GetHostByName("127.0.0.1", a), 0);
  // The bytes come in reading order, with 127 first and 1 last.
  EXPECT_EQ(a[0], 127);
  EXPECT_EQ(a[3], 1);
  EXPECT_EQ(OrvSocket::GetHostByName("localhost", a), 0);
  EXPECT_EQ(a[0], 127);
  EXPECT_EQ(OrvSocket::GetHostByName("no-such-host.invalid", a), OrvSocket::ERR_RESOLVE);
  // 256 does not fit in one byte, so this is no valid address and it ends as an unresolved name.
  EXPECT_EQ(OrvSocket::GetHostByName("1.2.3.256", a), OrvSocket::ERR_RESOLVE);
  EXPECT_EQ(OrvSocket::GetIPFamily("::1"), AF_INET6);
  // A name that cannot be resolved falls back to IPv4 instead of reporting an error.
  EXPECT_EQ(OrvSocket::GetIPFamily("no-such-host.invalid"), AF_INET);
}

}  // namespace

// A peer that drips bytes cannot stretch a call past the socket's deadline, whatever
// the per-operation time-out says: each case reads (or hands over to TLS) the way a
// channel does, and must end by the deadline plus slack with a time-out.
TEST(OrvSocketDeadline, DrippingPeerEndsByTheDeadline) {
  constexpr int kDeadlineMs = 800;
  constexpr auto kSlack = std::chrono::milliseconds(1500);
  struct Case {
    const char* name;
    std::string drip;  // sent one byte every 100 ms
    std::function<bool(OrvSocket&)> run;  // true when it ended with a time-out
  };
  const Case cases[] = {
      {"recv chunk by chunk", std::string(40, 'x'),
       [](OrvSocket& s) {
         char buf[64];
         int n;
         while ((n = s.recv(buf, sizeof buf, false, 0)) > 0) {
         }
         return s.internalError() == OrvSocket::ERR_TIMEOUT;
       }},
      {"recv all", std::string(40, 'x'),
       [](OrvSocket& s) {
         char buf[64];
         s.recv(buf, sizeof buf, true, 0);
         return s.internalError() == OrvSocket::ERR_TIMEOUT;
       }},
      {"one line", std::string(40, 'x') + "\r\n",
       [](OrvSocket& s) {
         char buf[64];
         return s.recvln(buf, sizeof buf, 0, 0) == OrvSocket::ERR_TIMEOUT;
       }},
      {"recvWithTimeOut in a loop", std::string(40, 'x'),
       [](OrvSocket& s) {
         char buf[64];
         while (s.recvWithTimeOut(buf, sizeof buf, 0) > 0) {
         }
         return s.internalError() == OrvSocket::ERR_TIMEOUT;
       }},
      // A TLS record header, then its body a byte at a time: the handshake gives up.
      {"TLS handshake", std::string("\x16\x03\x03\x00\x30", 5) + std::string(0x30, 'x'),
       [](OrvSocket& s) { return !s.startTLS("127.0.0.1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvtest::ScriptedServer server;
    server.SendInPieces(c.drip, 1, 100).Close();
    server.Start();
    SocketPtr s = Connected("127.0.0.1", server.Port(), 5000);  // each wait alone would pass
    auto start = Clock::now();
    s->setDeadline(Deadline::In(kDeadlineMs));
    EXPECT_TRUE(c.run(*s.get()));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kDeadlineMs) + kSlack);
    s->close();
    server.Join();
  }
}

TEST(OrvSocketDeadline, SpentDeadlineFailsConnectAndSendAtOnce) {
  orvtest::ScriptedServer server;
  server.Pause(500).Close();
  server.Start();
  SocketPtr s = NewSocket();
  ASSERT_TRUE(s->PrepareAddressInfo("127.0.0.1", server.Port()));
  ASSERT_TRUE(s->create(s->preparedFamily(), 0, SOCK_STREAM, nullptr));
  s->setDeadline(Deadline::In(1));
  // Ten milliseconds make sure that the deadline of one has passed before connect is called.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(s->connect("127.0.0.1", server.Port(), 0));
  // A spent deadline has the same public code as an ordinary time-out.
  EXPECT_EQ(s->LastError(), -31);
  // The second socket connects before its deadline is set, so that only the send meets it.
  SocketPtr t = Connected("127.0.0.1", server.Port(), 0);
  t->setDeadline(Deadline::In(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Nothing is sent, although one byte would fit into the send buffer: the deadline is checked
  // before the write.
  EXPECT_EQ(t->send("x", 1, true, 0), 0);
  EXPECT_EQ(t->internalError(), OrvSocket::ERR_TIMEOUT);
  server.Join();
}

TEST(OrvSocketDeadline, SendToAPeerThatNeverReadsEndsByTheDeadline) {
  orvtest::ScriptedServer server;
  server.Pause(3000).Close();
  server.Start();
  SocketPtr s = Connected("127.0.0.1", server.Port(), 0);  // no time-out of its own
  // 64 MiB is more than the socket buffers are expected to hold, so the send has to wait for a
  // peer that is not reading.
  std::vector<char> big(64 << 20, 'x');
  auto start = Clock::now();
  s->setDeadline(Deadline::In(500));
  // Part of the data may have gone out, and the count returned is smaller than the length. A
  // caller must compare the two and not just test for zero.
  EXPECT_LT(s->send(big.data(), static_cast<int>(big.size()), true, 0), static_cast<int>(big.size()));
  EXPECT_EQ(s->internalError(), OrvSocket::ERR_TIMEOUT);
  // The bound lies below the server's pause of 3000 ms, so its close cannot be what ended the
  // call.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
  s->close();
  server.Join();
}

namespace {

// Pieces of the given sizes, each filled with its own letter, ending in "END".
std::vector<std::string> PieceTexts(const std::vector<size_t>& sizes) {
  // Different letters expose pieces that were swapped or repeated. The filler is lower case, so
  // "END" cannot occur before the last piece and the server stops reading at the true end. A size
  // of 0 gives an empty text.
  std::vector<std::string> texts;
  for (size_t i = 0; i < sizes.size(); ++i) texts.emplace_back(sizes[i], static_cast<char>('a' + i % 26));
  texts.emplace_back("END");
  return texts;
}

}  // namespace

TEST(OrvSocket, GatheredPiecesArriveWholeAndInOrder) {
  // The last two layouts carry 40960 bytes and 8 MiB, each plus the three of "END".
  const std::vector<std::vector<size_t>> layouts = {
      {1},                                   // one piece (no gather write)
      {2, 0, 5},                             // an empty piece among others
      std::vector<size_t>(20, 2048),         // more pieces than one gather write takes
      std::vector<size_t>(8, 1 << 20),       // more than the send buffer: the rest through send
  };
  for (const std::vector<size_t>& layout : layouts) {
    orvtest::ScriptedServer server;
    server.ExpectUntil("END").Close();
    server.Start();
    SocketPtr s = Connected("127.0.0.1", server.Port(), 10000);
    // The pieces below only point into these strings, so the strings must stay alive and unchanged
    // until sendPieces returns.
    const std::vector<std::string> texts = PieceTexts(layout);
    std::vector<OrvSocket::Piece> pieces;
    std::string expected;
    for (const std::string& t : texts) {
      pieces.push_back({t.data(), static_cast<int>(t.size())});
      expected += t;
    }
    // The result is the total over all pieces, whichever way the bytes went out.
    EXPECT_EQ(s->sendPieces(pieces.data(), static_cast<int>(pieces.size()), OrvSocket::SEND_MORE),
              static_cast<int>(expected.size()));
    EXPECT_EQ(s->internalError(), OrvSocket::ERR_NONE);
    // The received bytes are complete only when the server's thread has ended.
    server.Join();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, several megabytes
    // each, on a failure.
    EXPECT_TRUE(server.Received() == expected) << layout.size() << " pieces, " << server.Received().size()
                                               << " of " << expected.size() << " bytes arrived";
  }
}

TEST(OrvSocketDeadline, GatheredPiecesToAPeerThatNeverReadsEndByTheDeadline) {
  orvtest::ScriptedServer server;
  server.Pause(3000).Close();
  server.Start();
  SocketPtr s = Connected("127.0.0.1", server.Port(), 0);
  std::vector<char> big(16 << 20, 'x');
  // The first piece alone is meant to overfill the buffers, so the call is stuck before it gets to
  // the second.
  const OrvSocket::Piece pieces[] = {{big.data(), static_cast<int>(big.size())}, {"END", 3}};
  auto start = Clock::now();
  s->setDeadline(Deadline::In(500));
  // The count stays below the total of both pieces, and internalError gives the deadline as the
  // reason.
  EXPECT_LT(s->sendPieces(pieces, 2, 0), static_cast<int>(big.size()) + 3);
  EXPECT_EQ(s->internalError(), OrvSocket::ERR_TIMEOUT);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
  s->close();
  server.Join();
}
