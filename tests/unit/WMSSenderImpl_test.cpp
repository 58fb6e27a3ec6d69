// CWMSSenderImpl against scripted peers on 127.0.0.3: a name service that answers node
// status queries (or stays silent) and a session service whose replies each test
// writes: refused sessions, cut and garbled replies, SMB errors, a peer that ends the
// session on a single block message. The real server is in integration/WMSSamba_test.
#include "source/notify/wms/WMSSenderImpl.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/PrivateHosts.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/UdpReceiver.hpp"

namespace {

using Bytes = std::string;
using Clock = std::chrono::steady_clock;

// Runs the sender against two fakes on one loopback address, so that each test controls what the
// peer says and then inspects what the client sent. A send to an address first asks
// CFakeNameService for the peer's names, then connects to CFakeSessionService, requests a session
// and delivers the text as one block or as start, blocks and end. Both fakes work beside the
// test's thread, so what they record is read under a mutex, and the session's records only after a
// join. Their port numbers go into Sender, so they are created before it.
const char kPeerAddress[] = "127.0.0.3";

// NetBIOS first-level encoding: the name is padded with spaces to 15 characters, 0x03 follows as
// the suffix, and each byte becomes two letters, one per half. 'D' is 0x44 and gives EE, a space
// gives CA and the suffix AD, so the result has 32 letters.
std::string Encoded(const std::string& name) {
  std::string padded = name;
  padded.resize(15, ' ');
  padded += '\x03';
  std::string out;
  for (unsigned char c : padded) {
    out += static_cast<char>('A' + (c >> 4));
    out += static_cast<char>('A' + (c & 15));
  }
  return out;
}

// A node status response for the query q with the given (name, suffix, flags) entries.
Bytes NodeStatusResponse(const Bytes& q, const std::vector<std::tuple<std::string, int, int>>& entries) {
  // The query's id is echoed so that the client can match the reply. The 38 bytes from offset 12
  // are the encoded name (34) with type and class (4). The literal needs its explicit length
  // because it holds zeros.
  Bytes r = q.substr(0, 2) + std::string("\x84\x00\x00\x00\x00\x01\x00\x00\x00\x00", 10) + q.substr(12, 38);
  r += std::string(4, '\0');
  // One count byte, 18 bytes per name (15 characters, suffix, two flag bytes) and 46 of
  // statistics: two names give 83.
  size_t data = 1 + 18 * entries.size() + 46;
  r += static_cast<char>(data >> 8);
  r += static_cast<char>(data);
  r += static_cast<char>(entries.size());
  for (const auto& [name, suffix, flags] : entries) {
    std::string n = name;
    n.resize(15, ' ');
    r += n;
    r += static_cast<char>(suffix);
    r += static_cast<char>(flags >> 8);
    r += static_cast<char>(flags);
  }
  return r + std::string(46, '\0');
}

// UDP name service on 127.0.0.3: answers each query with the table, or stays silent.
class CFakeNameService {
 public:
  explicit CFakeNameService(std::vector<std::tuple<std::string, int, int>> table, bool silent = false)
      : m_table(std::move(table)), m_silent(silent) {
    m_thread = std::thread([this] { Run(); });
  }
  ~CFakeNameService() {
    // The flag must be set before the join, or Run would loop on; an idle Run notices it within
    // one poll of 50 ms.
    m_stop = true;
    m_thread.join();
  }
  uint16_t Port() const { return m_socket.Port(); }
  int Queries() const { return m_queries; }
  Bytes LastQuery() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_last;
  }

 private:
  void Run() {
    const int fd = m_socket.Fd();
    while (!m_stop) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0) continue;
      Bytes q(buffer, static_cast<size_t>(n));
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_last = q;
      }
      // Counted before the reply goes out, so a client that has its answer has been counted.
      // Silent and short queries count too.
      ++m_queries;
      // The reply copies query bytes 12 to 49, so a query under 50 bytes gets none.
      if (m_silent || q.size() < 50) continue;
      Bytes r = NodeStatusResponse(q, m_table);
      ::sendto(fd, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  }
  std::vector<std::tuple<std::string, int, int>> m_table;
  bool m_silent;
  orvtest::UdpReceiver m_socket{kPeerAddress};
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_queries{0};
  std::mutex m_mutex;
  Bytes m_last;
  std::thread m_thread;
};

// Reads one session packet (header and declared length), bounded by 5 seconds.
bool ReadPacket(int fd, Bytes* packet) {
  packet->clear();
  size_t wanted = 4;
  while (packet->size() < wanted) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    char c[4096];
    // At most the missing bytes are taken, so the start of a following packet stays in the socket
    // for the next call.
    ssize_t n = ::recv(fd, c, std::min(sizeof c, wanted - packet->size()), 0);
    if (n <= 0) return false;
    packet->append(c, static_cast<size_t>(n));
    // The length stands in bytes 2 and 3, high byte first, and is known once the header is
    // complete; a packet that declares 0 ends at 4 bytes.
    if (packet->size() >= 4)
      wanted = 4 + (static_cast<unsigned char>((*packet)[2]) << 8 | static_cast<unsigned char>((*packet)[3]));
  }
  return true;
}

// MSG_NOSIGNAL keeps a client that has already closed from ending the test program with SIGPIPE.
void Write(int fd, const Bytes& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// Waits (bounded) until the client closes the connection.
void AwaitClose(int fd) {
  char c[256];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 5000) > 0 && ::recv(fd, c, sizeof c, 0) > 0) {
  }
}

const Bytes kPositive("\x82\x00\x00\x00", 4);

// An SMB reply to command with the given error class and words.
Bytes SmbReply(uint8_t command, uint8_t errorClass = 0, std::vector<uint16_t> words = {}) {
  // The header is 32 bytes long. Without words the whole is 35 bytes (header, word count, two
  // bytes of byte count), declared as 0x23 in the session header. That length is written into a
  // single byte, so it must stay below 256.
  Bytes smb = std::string("\xFFSMB", 4) + static_cast<char>(command) + static_cast<char>(errorClass) +
              std::string(26, '\0');
  smb[9] = '\x80';
  smb += static_cast<char>(words.size());
  for (uint16_t w : words) {
    smb += static_cast<char>(w & 0xFF);
    smb += static_cast<char>(w >> 8);
  }
  smb += std::string(2, '\0');
  return std::string("\x00\x00\x00", 3) + static_cast<char>(smb.size()) + smb;
}

// The command stands behind the 4-byte session header and the 4-byte SMB mark. A packet too short
// to have one gives 0.
uint8_t Command(const Bytes& packet) { return packet.size() > 8 ? static_cast<uint8_t>(packet[8]) : 0; }

// The session service: the handler plays each connection; packets are recorded.
class CFakeSessionService {
 public:
  using Handler = std::function<void(CFakeSessionService&, int fd, int connection)>;
  CFakeSessionService(int connections, Handler handler) : m_server(kPeerAddress) {
    m_server.Connections(connections).Do([this, handler](int fd) {
      int index = m_connections++;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_acceptedAt.push_back(Clock::now());
      }
      handler(*this, fd, index);
    });
    m_server.Start();
  }
  uint16_t Port() const { return m_server.Port(); }
  // Reads a packet and records it.
  bool Read(int fd, Bytes* packet) {
    // The read can wait for seconds, so the lock is taken after it. A failed read records nothing.
    bool ok = ReadPacket(fd, packet);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ok) m_packets.push_back(*packet);
    return ok;
  }
  // Plays a whole message exchange that accepts everything.
  void Accept(int fd, uint16_t groupId = 0x1234, bool startWithWord = true) {
    Bytes p;
    if (!Read(fd, &p)) return;
    Write(fd, kPositive);
    // Goes on until the client closes or stays quiet for 5 seconds. The reply to 0xD5 hands out
    // the group id that the client must repeat in the blocks and the end.
    while (Read(fd, &p)) {
      uint8_t c = Command(p);
      if (c == 0xD5 && startWithWord) Write(fd, SmbReply(c, 0, {groupId}));
      else Write(fd, SmbReply(c));
    }
  }
  std::vector<Bytes> Packets() {
    // The join comes before the lock: a handler still running needs the same mutex to record, so
    // joining while holding it could deadlock. The other two accessors join first as well.
    m_server.Join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets;
  }
  std::vector<Clock::time_point> AcceptedAt() {
    m_server.Join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_acceptedAt;
  }
  int Connections() {
    m_server.Join();
    return m_connections;
  }

 private:
  orvtest::ScriptedServer m_server;
  std::atomic<int> m_connections{0};
  std::mutex m_mutex;
  std::vector<Bytes> m_packets;
  std::vector<Clock::time_point> m_acceptedAt;
};

// The 0x8000 bit in the flags marks a group name, so DESK-7 is the one a session can call.
const std::vector<std::tuple<std::string, int, int>> kTable = {{"DESK-7", 0x00, 0x0400}, {"OFFICE", 0x00, 0x8400}};

struct Sender {
  CWMSSenderImpl impl;
  Sender(uint16_t namePort, uint16_t sessionPort, const char* receiver = kPeerAddress) {
    impl.SetServicePorts(namePort, sessionPort);
    EXPECT_EQ(impl.SetReceiver(receiver), 0);
    EXPECT_EQ(impl.SetSender("admin"), 0);
  }
};

TEST(WMSSenderImpl, ReceiverAndSenderBounds) {
  CWMSSenderImpl impl;
  ASSERT_EQ(impl.SetReceiver("FILESRV-01"), 0);
  // A refused receiver must leave the former one in place. The last name has 16 characters, one
  // too many, while the 15 below pass, and localhost is refused in whatever case it is written.
  for (const char* refused : {"127.0.0.1", "localhost", "LOCALHOST", "LocalHost", "", "ABCDEFGHIJKLMNOP"}) {
    EXPECT_EQ(impl.SetReceiver(refused), -9000100) << refused;
    EXPECT_EQ(impl.Receiver(), "FILESRV-01");
    EXPECT_EQ(impl.ReceiverNetBiosName(), "FILESRV-01");
  }
  EXPECT_EQ(impl.SetReceiver(nullptr), -9000100);
  EXPECT_EQ(impl.SetReceiver("ABCDEFGHIJKLMNO"), 0);
  EXPECT_EQ(impl.SetReceiver("127.0.0.2"), 0);
  EXPECT_EQ(impl.SetSender(std::string(30, 's').c_str()), 0);
  EXPECT_EQ(impl.SetSender(std::string(31, 's').c_str()), -9000100);
  EXPECT_EQ(impl.SetSender(""), -9000100);
  EXPECT_EQ(impl.SetSender(nullptr), -9000100);
  EXPECT_EQ(impl.Sender(), std::string(30, 's'));
}

TEST(WMSSenderImpl, RefusedBeforeAnyTraffic) {
  CFakeNameService names(kTable);
  Sender s(names.Port(), 1);
  std::string text(1601, 'x');
  EXPECT_EQ(s.impl.SendMessage(text.data(), 1601, 3), -9000100);
  EXPECT_EQ(s.impl.SendMessage(text.data(), 0, 3), -9000100);
  EXPECT_EQ(s.impl.SendMessage(nullptr, 5, 3), -9000100);
  // SetReceiver takes the malformed address and the dotted name; it is SendMessage that refuses
  // them, before the name service gets a query.
  ASSERT_EQ(s.impl.SetReceiver("192.168.1.300"), 0);
  EXPECT_EQ(s.impl.SendMessage("hi", 2, 3), -9000100);
  ASSERT_EQ(s.impl.SetReceiver("pc.example"), 0);
  EXPECT_EQ(s.impl.SendMessage("hi", 2, 3), -9000100);
  EXPECT_EQ(names.Queries(), 0);
}

TEST(WMSSenderImpl, SingleBlockAfterNodeStatusQuery) {
  // The group name comes first; the unique active name is the one called.
  CFakeNameService names({{"OFFICE", 0x00, 0x8400}, {"DESK-7", 0x00, 0x0400}});
  CFakeSessionService session(1, [](CFakeSessionService& s, int fd, int) { s.Accept(fd); });
  Sender s(names.Port(), session.Port());
  std::string text(128, 'm');
  // 128 characters are the most that go as one block; 129 are split in MultiBlockSequence.
  ASSERT_EQ(s.impl.SendMessage(text.data(), 128, 3), 0);
  EXPECT_EQ(s.impl.ReceiverNetBiosName(), "DESK-7");
  EXPECT_EQ(names.Queries(), 1);
  // The first two bytes, the query id, are left out. The name asked for is "*", 0x2A, which
  // encodes as CK, with fifteen zero bytes as 30 letters A; 0x21 asks for node status.
  EXPECT_EQ(names.LastQuery().substr(2), std::string("\0\0\0\x01\0\0\0\0\0\0\x20", 11) + "CK" +
                                             std::string(30, 'A') + std::string("\0\0\x21\0\x01", 5));
  std::vector<Bytes> packets = session.Packets();
  ASSERT_EQ(packets.size(), 2u);
  // 0x44 is 68, two encoded names of 34 bytes each, the called one first. The sender's name goes
  // out in upper case.
  EXPECT_EQ(packets[0], std::string("\x81\0\0\x44\x20", 5) + Encoded("DESK-7") + std::string("\0\x20", 2) +
                            Encoded("ADMIN") + std::string(1, '\0'));
  EXPECT_EQ(packets[1].substr(4, 5), "\xFFSMB\xD0");
  // The byte count 0x92 is 146: 7 for ADMIN with its 0x04 and zero, 8 for DESK-7, 3 for the text's
  // 0x01 and length, and 128 of text.
  EXPECT_EQ(packets[1].substr(36), std::string("\0\x92\0\x04" "ADMIN\0\x04" "DESK-7\0\x01\x80\0", 21) + text);
}

struct MultiCase {
  size_t length;
  bool startWithWord;  // false: the peer keeps no group ids (no words in the 0xD5 reply)
  std::vector<size_t> blocks;
};

TEST(WMSSenderImpl, MultiBlockSequence) {
  const MultiCase cases[] = {
      {129, true, {128, 1}},
      {1600, true, {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 64}},
      {300, false, {128, 128, 44}},
  };
  for (const MultiCase& c : cases) {
    CFakeNameService names(kTable);
    CFakeSessionService session(
        1, [&](CFakeSessionService& s, int fd, int) { s.Accept(fd, 0xBEEF, c.startWithWord); });
    Sender s(names.Port(), session.Port());
    std::string text;
    // The pattern repeats after 90 characters, not 128, so swapped or repeated blocks change the
    // joined text.
    for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('!' + i % 90);
    ASSERT_EQ(s.impl.SendMessage(text.data(), static_cast<unsigned>(c.length), 3), 0) << c.length;
    std::vector<Bytes> packets = session.Packets();
    // The three others are the session request, the 0xD5 start and the 0xD6 end.
    ASSERT_EQ(packets.size(), 3 + c.blocks.size()) << c.length;
    EXPECT_EQ(packets[1].substr(8), std::string("\xD5", 1) + std::string(27, '\0') +
                                        std::string("\0\x0F\0\x04" "ADMIN\0\x04" "DESK-7\0", 18));
    std::string group = c.startWithWord ? std::string("\xEF\xBE", 2) : std::string(2, '\0');
    std::string joined;
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      const Bytes& p = packets[2 + i];
      ASSERT_EQ(Command(p), 0xD7);
      EXPECT_EQ(p.substr(36, 3), "\x01" + group);
      // A full block makes 172 bytes: 4 of session header, 35 of fixed SMB parts, 2 of group id, 3
      // before the text and 128 of text, which therefore starts at offset 44.
      EXPECT_EQ(p.size(), 4 + 35 + 2 + 3 + c.blocks[i]);
      joined += p.substr(44);
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(packets.back().substr(8), std::string("\xD6", 1) + std::string(27, '\0') + "\x01" + group +
                                            std::string(2, '\0'));
  }
}

TEST(WMSSenderImpl, NegativeSessionResponseIsTriedThreeTimes) {
  CFakeNameService names(kTable);
  CFakeSessionService session(3, [](CFakeSessionService& s, int fd, int) {
    Bytes p;
    if (!s.Read(fd, &p)) return;
    Write(fd, std::string("\x83\x00\x00\x01\x82", 5));  // called name not present
    AwaitClose(fd);
  });
  Sender s(names.Port(), session.Port());
  // The last argument is the number of runs. Each run asks the name service again, hence three
  // queries beside the three connections.
  EXPECT_EQ(s.impl.SendMessage("hello", 5, 3), -9000029);
  std::vector<Clock::time_point> at = session.AcceptedAt();
  ASSERT_EQ(at.size(), 3u);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], std::chrono::milliseconds(450));
  EXPECT_EQ(names.Queries(), 3);
}

struct FaultCase {
  const char* what;
  std::function<void(int fd)> replyToMessage;  // after the session is accepted
  int rc;
  int connections;
};

TEST(WMSSenderImpl, FaultyReplies) {
  // Replies that break the protocol use up all three runs and end in -9000029. An SMB error class
  // is a well-formed answer, so it ends the send at once with -9000032. The garbage declares 0x23
  // and brings 35 bytes, so only its content gives it away.
  const FaultCase cases[] = {
      {"reply cut short, then closed",
       [](int fd) { Write(fd, SmbReply(0xD0).substr(0, 20)); }, -9000029, 3},
      {"garbage of the right size",
       [](int fd) { Write(fd, std::string("\x00\x00\x00\x23", 4) + std::string(35, 'G')); }, -9000029, 3},
      {"a reply for another command", [](int fd) { Write(fd, SmbReply(0xD7)); }, -9000029, 3},
      {"session packet of another type", [](int fd) { Write(fd, std::string("\x85\0\0\0", 4)); }, -9000029, 3},
      {"SMB error class: not taken, not retried", [](int fd) { Write(fd, SmbReply(0xD0, 0x02)); }, -9000032, 1},
      {"reply in one-byte pieces",
       [](int fd) {
         for (char c : SmbReply(0xD0)) {
           Write(fd, std::string(1, c));
           std::this_thread::sleep_for(std::chrono::milliseconds(5));
         }
       },
       0, 1},
  };
  for (const FaultCase& c : cases) {
    CFakeNameService names(kTable);
    CFakeSessionService session(c.connections, [&](CFakeSessionService& s, int fd, int) {
      Bytes p;
      if (!s.Read(fd, &p)) return;
      Write(fd, kPositive);
      if (!s.Read(fd, &p)) return;
      c.replyToMessage(fd);
      ::shutdown(fd, SHUT_WR);
      // The sending side is already shut, so the client meets the end of the stream right behind
      // the reply bytes instead of waiting for more.
      AwaitClose(fd);
    });
    Sender s(names.Port(), session.Port());
    EXPECT_EQ(s.impl.SendMessage("hello", 5, 3), c.rc) << c.what;
    EXPECT_EQ(session.Connections(), c.connections) << c.what;
  }
}

TEST(WMSSenderImpl, SessionEndedOnSingleBlockIsSentAsMultiBlock) {
  CFakeNameService names(kTable);
  CFakeSessionService session(2, [](CFakeSessionService& s, int fd, int connection) {
    if (connection == 1) return s.Accept(fd, 0, false);
    Bytes p;
    if (!s.Read(fd, &p)) return;
    Write(fd, kPositive);
    s.Read(fd, &p);  // the single block: end the session without a reply
  });
  Sender s(names.Port(), session.Port());
  ASSERT_EQ(s.impl.SendMessage("Hi", 2, 3), 0);
  std::vector<Bytes> packets = session.Packets();
  // Two come from the first connection, request and 0xD0, and four from the second: request,
  // start, one block and end.
  ASSERT_EQ(packets.size(), 6u);
  EXPECT_EQ(Command(packets[1]), 0xD0);
  EXPECT_EQ(Command(packets[3]), 0xD5);
  EXPECT_EQ(Command(packets[4]), 0xD7);
  EXPECT_EQ(packets[4].substr(44), "Hi");
  EXPECT_EQ(Command(packets[5]), 0xD6);
}

TEST(WMSSenderImpl, ConnectionRefusedIsNotRetried) {
  CFakeNameService names(kTable);
  uint16_t closedPort;
  {
    // The server holds a port just long enough to learn its number; once it is gone, the
    // connection attempt is refused.
    orvtest::ScriptedServer unused(kPeerAddress);
    closedPort = unused.Port();
  }
  Sender s(names.Port(), closedPort);
  EXPECT_EQ(s.impl.SendMessage("hello", 5, 3), -9000008);
  EXPECT_EQ(names.Queries(), 1);
}

TEST(WMSSenderImpl, NodeStatusWithoutUniqueNameIsRetried) {
  CFakeNameService names({{"OFFICE", 0x00, 0x8400}});
  Sender s(names.Port(), 1);
  // Three queries per run, three runs: the reply never fits.
  EXPECT_EQ(s.impl.SendMessage("hello", 5, 3), -9000029);
  EXPECT_EQ(names.Queries(), 9);
}

TEST(WMSSenderImpl, NoAnswerOnTheNameService) {
  CFakeNameService names(kTable, true);
  Sender s(names.Port(), 1);
  EXPECT_EQ(s.impl.SendMessage("hello", 5, 1), -9000010);
  EXPECT_EQ(names.Queries(), 3);
}

// The send's time-out cuts whatever wait it falls in: a name service that never answers
// (three queries of 5 s each) or a session that never replies to the message (5 s).
TEST(WMSSenderImpl, TheTimeOutEndsTheWholeSend) {
  constexpr int kTimeoutMs = 800;
  for (const bool silentSession : {false, true}) {
    // One side is silent in each round: first the name service, then the session, which needs an
    // answered query to be reached.
    CFakeNameService names(kTable, !silentSession);
    std::unique_ptr<CFakeSessionService> session;
    if (silentSession)
      session = std::make_unique<CFakeSessionService>(1, [](CFakeSessionService& peer, int fd, int) {
        Bytes p;
        if (!peer.Read(fd, &p)) return;
        Write(fd, kPositive);
        peer.Read(fd, &p);
        AwaitClose(fd);  // the message, and then silence
      });
    Sender s(names.Port(), session ? session->Port() : 1);
    s.impl.SetTimeout(kTimeoutMs);
    const auto start = Clock::now();
    EXPECT_EQ(s.impl.SendMessage("hello", 5, 3), ORV_WMS_TIMEOUT) << silentSession;
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(kTimeoutMs - 50)) << silentSession;
    // The upper bound of 3300 ms lies below a single 5 s wait, so a send that sat out even one of
    // them fails.
    EXPECT_LT(elapsed, std::chrono::milliseconds(kTimeoutMs + 2500)) << silentSession;
    EXPECT_EQ(names.Queries(), 1) << silentSession;
    if (session) {
      EXPECT_EQ(session->Connections(), 1);
    }
  }
}

TEST(WMSSenderImpl, ComputerNameIsCalledWithoutQuery) {
  std::string why;
  // The private hosts entry gives the computer name the fake's address. The name itself is then
  // used as the called name, so there is nothing to ask the name service.
  ASSERT_TRUE(orvtest::UsePrivateHosts("127.0.0.3 FILESRV-01\n", &why)) << why;
  CFakeNameService names(kTable);
  CFakeSessionService session(1, [](CFakeSessionService& s, int fd, int) { s.Accept(fd); });
  Sender s(names.Port(), session.Port(), "FILESRV-01");
  ASSERT_EQ(s.impl.SendMessage("hello", 5, 3), 0);
  EXPECT_EQ(names.Queries(), 0);
  std::vector<Bytes> packets = session.Packets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].substr(5, 32), Encoded("FILESRV-01"));
  EXPECT_NE(packets[1].find(std::string("\x04" "FILESRV-01\0", 12)), std::string::npos);
}

}  // namespace
