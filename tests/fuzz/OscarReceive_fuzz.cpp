// Fuzz target: FLAP frames received from a real socket. The input is what a server sends
// before it closes the connection; the client reads frames until none is whole and runs
// the login-answer, key and contact-list parsers over each.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "source/notify/im/oscar/FlapPacket.hpp"
#include "source/notify/im/oscar/OscarBuddies.hpp"
#include "source/notify/im/oscar/OscarLogin.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/SocketRef.hpp"
#include "tests/fuzz/LoopbackListener.hpp"

namespace {

constexpr size_t kMaxInput = 16384;  // fits the loopback buffers: the write never blocks

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  uint16_t port = 0;
  int listener = LoopbackListener(&port);
  SocketRef client(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr));
  client->setTimeOut(1000);
  if (!client->PrepareAddressInfo("127.0.0.1", port) ||
      !client->create(client->preparedFamily(), 0, OrvSocket::TYPE_STREAM, nullptr) ||
      !client->connect("127.0.0.1", port, 1000))
    __builtin_trap();
  int server = ::accept(listener, nullptr, nullptr);
  if (server < 0) __builtin_trap();
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = ::send(server, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::close(server);  // the client sees the end after the bytes

  CFlapPacket frame;
  size_t consumed = 0;
  while (frame.receive(client.get()) == CFlapPacket::kFrame) {
    consumed += frame.bytes().size();
    if (consumed > size) __builtin_trap();
    oscar::LoginAnswer answer;
    oscar::ParseLoginAnswer(frame, CFlapPacket::kHeaderLength, &answer);
    oscar::ParseLoginAnswer(frame, CFlapPacket::kHeaderLength + CFlapPacket::kSnacLength, &answer);
    std::string key;
    oscar::ParseKeyAnswer(frame, &key);
    std::vector<std::string> buddies;
    oscar::ParseContactList(frame, &buddies);
  }
  return 0;
}
