// Demo step "popup": a messenger receiver inside this process on 127.0.0.9 (a node
// status answer on UDP 137, a NetBIOS session on TCP 139 that takes the SMB message
// commands), one pop-up delivered through CWMSSender, and what arrived. Those ports
// need root; without them the step says how to try the channel against Samba.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "DemoSupport.hpp"
#include "orvnotify/CWMSSender.hpp"
#include "source/util/wire/WireReader.hpp"
#include "source/util/wire/WireWriter.hpp"

namespace {

const char kAddress[] = "127.0.0.9";
const char kName[] = "DEMODESK";
constexpr int kWaitMs = 10000;

using demo::ScopedFd;
using wire::WireReader;
using wire::WireWriter;

constexpr size_t kNodeStatusQuery = 50;  // RFC 1002 section 4.2.17
constexpr size_t kSmbHeader = 32;        // 0xFF 'S' 'M' 'B', command, 27 bytes of status, flags, ids
constexpr size_t kSmbHeaderRest = kSmbHeader - 5;

int Listen(int type, uint16_t port, std::string* why) {
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  int one = 1;
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || !demo::BindIPv4(fd, kAddress, port) ||
      (type == SOCK_STREAM && ::listen(fd, 1) != 0)) {
    *why = std::string(type == SOCK_STREAM ? "TCP " : "UDP ") + std::to_string(port) + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

bool Ready(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, kWaitMs) > 0;
}

// Answers one node status query with the one unique name of this receiver.
void AnswerNodeStatus(int fd) {
  unsigned char q[512];
  sockaddr_in from{};
  socklen_t len = sizeof from;
  if (!Ready(fd)) return;
  ssize_t n = ::recvfrom(fd, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &len);
  if (n < static_cast<ssize_t>(kNodeStatusQuery)) return;
  // The query echoed as a response (RFC 1002 section 4.2.18) with one answer: time to
  // live, data length, and a name table of one unique, active messenger name.
  constexpr size_t kStatistics = 46;
  std::string name = kName;
  name.resize(15, ' ');
  uint8_t r[kNodeStatusQuery + 4 + 2 + 1 + 18 + kStatistics];
  WireWriter w(r, sizeof r);
  w.Bytes(q, kNodeStatusQuery);
  w.PatchBE16(2, 0x8400);  // response, authoritative answer
  w.PatchBE16(4, 0);       // no question
  w.PatchBE16(6, 1);       // one answer
  w.BE32(0);
  w.BE16(1 + 18 + kStatistics);
  w.U8(1);
  w.Bytes(name.data(), name.size());
  w.U8(0x03);      // messenger suffix
  w.BE16(0x0400);  // unique, active
  w.Zeros(kStatistics);
  ::sendto(fd, r, w.Length(), 0, reinterpret_cast<sockaddr*>(&from), len);
}

bool ReadPacket(int fd, std::string* p) {
  p->clear();
  size_t wanted = 4;
  while (p->size() < wanted) {
    char c[2048];
    if (!Ready(fd)) return false;
    ssize_t n = ::recv(fd, c, std::min(sizeof c, wanted - p->size()), 0);
    if (n <= 0) return false;
    p->append(c, static_cast<size_t>(n));
    WireReader header(p->data(), p->size());
    header.Skip(2);  // type, flags
    uint16_t declared = header.BE16();
    if (header.Ok()) wanted = 4 + size_t{declared};
  }
  return true;
}

// The reply to an SMB command: no error, the group id word for a start.
std::string Reply(uint8_t command) {
  uint8_t r[4 + kSmbHeader + 1 + 2 + 2];
  WireWriter w(r, sizeof r);
  w.U8(0x00);  // session message
  w.U8(0);
  w.BE16(0);  // length, patched below
  w.Bytes("\xFFSMB", 4);
  w.U8(command);
  w.Zeros(4);  // error class, reserved, error code: success
  w.U8(0x80);  // flags: a reply
  w.Zeros(kSmbHeaderRest - 5);
  if (command == 0xD5) {
    w.U8(1);    // one word:
    w.LE16(1);  // the message group id
  } else {
    w.U8(0);
  }
  w.LE16(0);  // no bytes
  w.PatchBE16(2, static_cast<uint16_t>(w.Length() - 4));
  return std::string(reinterpret_cast<const char*>(r), w.Length());
}

// Plays the session: positive response, then collects the message text.
void ReceiveMessage(int listenFd, std::string* from, std::string* text) {
  if (!Ready(listenFd)) return;
  ScopedFd fd(::accept(listenFd, nullptr, nullptr));
  std::string p;
  if (!ReadPacket(fd.Get(), &p) || static_cast<unsigned char>(p[0]) != 0x81) return;
  ::send(fd.Get(), "\x82\0\0\0", 4, MSG_NOSIGNAL);
  while (ReadPacket(fd.Get(), &p) && p.size() >= 4 + kSmbHeader + 3) {
    WireReader in(p.data(), p.size());
    in.Skip(4 + 4);  // session header, 0xFF 'S' 'M' 'B'
    uint8_t command = in.U8();
    in.Skip(kSmbHeaderRest);
    in.Skip(2 * size_t{in.U8()});  // the words
    in.Skip(2);                    // byte count
    std::string data = in.String(in.Remaining());
    // 0xD0 and 0xD5 bytes: 04 sender 00 04 receiver 00, then for 0xD0: 01 length text.
    if ((command == 0xD0 || command == 0xD5) && data.size() > 2) {
      size_t senderEnd = data.find('\0', 1);
      *from = data.substr(1, senderEnd == std::string::npos ? 0 : senderEnd - 1);
      size_t receiverEnd = senderEnd == std::string::npos ? senderEnd : data.find('\0', senderEnd + 1);
      if (command == 0xD0 && receiverEnd != std::string::npos && data.size() >= receiverEnd + 4)
        *text = data.substr(receiverEnd + 4);
    }
    if (command == 0xD7 && data.size() > 3) *text += data.substr(3);
    std::string reply = Reply(command);
    ::send(fd.Get(), reply.data(), reply.size(), MSG_NOSIGNAL);
    if (command == 0xD0 || command == 0xD6) break;
  }
}

void PrintSambaHint(const std::string& why) {
  std::printf(
      "popup: no receiver inside this process: cannot listen on %s (%s); ports 137 and\n"
      "139 need root. To try the channel against Samba, start smbd and nmbd with\n"
      "'message command' set (tests/peers/samba.sh start DIR does it on 127.0.0.2), then\n"
      "  orvnotify popup --to 127.0.0.2 --from me 'Hello'\n"
      "and read the message from DIR/messages/.\n",
      kAddress, why.c_str());
}

int RunPopupDemo() {
  std::string why;
  ScopedFd names(Listen(SOCK_DGRAM, 137, &why));
  ScopedFd sessions(names.Get() >= 0 ? Listen(SOCK_STREAM, 139, &why) : -1);
  if (names.Get() < 0 || sessions.Get() < 0) {
    PrintSambaHint(why);
    return 1;
  }
  std::string from, text;
  std::thread receiver([&] {
    AnswerNodeStatus(names.Get());
    ReceiveMessage(sessions.Get(), &from, &text);
  });
  const std::string message =
      "Hello from the ORVNotify demo: this pop-up is longer than one block, so it travels as a "
      "multi-block message (start, two text blocks, end).";
  std::printf("popup: sending %zu bytes to %s (NetBIOS name learned by a node status query)\n", message.size(),
              kAddress);
  CWMSSender sender;
  int rc = sender.SendMessageA(kAddress, "orvdemo", message.data(), static_cast<unsigned int>(message.size()));
  receiver.join();
  if (rc != 0) return demo::Fail("popup", rc);
  std::printf("popup: the receiver %s got from %s: \"%s\"\n", kName, from.c_str(), text.c_str());
  return text == message ? 0 : 1;
}

const demo::DemoRegistration kDemo({"popup", RunPopupDemo});

}  // namespace
