// The scripted OSCAR network of the tests and of the demo's ICQ step.
#include "OscarNetwork.hpp"

#include <arpa/inet.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <stdexcept>
#include <tuple>


namespace orvtest {

const char OscarNetwork::kKey[] = "3141592653";
const char OscarNetwork::kCookie[] = "COOKIE-0123456789";

namespace {

// Returns 0 when host is not an IP literal; bind then fails on that length and the constructor
// throws. The port stays zero from the clearing, so the kernel picks a free one.
socklen_t MakeAddress(const std::string& host, sockaddr_storage* out) {
  *out = sockaddr_storage{};
  if (host.find(':') != std::string::npos) {
    auto* a = reinterpret_cast<sockaddr_in6*>(out);
    a->sin6_family = AF_INET6;
    return ::inet_pton(AF_INET6, host.c_str(), &a->sin6_addr) == 1 ? sizeof *a : 0;
  }
  auto* a = reinterpret_cast<sockaddr_in*>(out);
  a->sin_family = AF_INET;
  return ::inet_pton(AF_INET, host.c_str(), &a->sin_addr) == 1 ? sizeof *a : 0;
}

uint16_t PortOf(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  return ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
}

// A hang-up or socket error also makes poll return above zero, so true means only that recv or
// accept will not block for long, not that data has come.
bool Wait(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

// The kWaitMs bound applies to each wait for more bytes, not to the whole read, so a peer that
// keeps trickling data can take longer. A peer that closes midway gives false.
bool ReadExactly(int fd, char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    if (!Wait(fd, OscarNetwork::kWaitMs)) return false;
    ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
// into an error return instead of a SIGPIPE; that error is dropped, and Act still returns true.
void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t r = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (r <= 0) return;
    sent += static_cast<size_t>(r);
  }
}

// The two-element list keeps zero bytes, which a C string would lose: Be16(5) is 00 05.
std::string Be16(uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string Be32(uint32_t v) { return Be16(static_cast<uint16_t>(v >> 16)) + Be16(static_cast<uint16_t>(v)); }

// Reading past the end gives 0xFFFF, which none of the family and subtype tests match, so callers
// can test short frames without checking the length first. The unsigned casts stop bytes from 0x80
// up from sign-extending into the high half.
uint16_t At16(const std::string& s, size_t at) {
  if (s.size() < at + 2) return 0xFFFF;
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]));
}

}  // namespace

OscarNetwork::OscarNetwork(const std::string& host, const std::string& bosName) : m_bosName(bosName) {
  for (int s : {kLogin, kBos}) {
    sockaddr_storage ss;
    socklen_t len = MakeAddress(host, &ss);
    m_listen[s] = ::socket(ss.ss_family, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen[s], SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(m_listen[s], reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(m_listen[s], 16) != 0)
      throw std::runtime_error("OscarNetwork: cannot listen on " + host);
    m_port[s] = PortOf(m_listen[s]);
  }
  if (m_bosName.empty()) m_bosName = host;
  m_bosAddress = m_bosName + ":" + std::to_string(m_port[kBos]);
  // The threads start only after both sockets listen and m_bosAddress is set, since a client may
  // be served at once and the login answer needs the BOS port.
  for (int s : {kLogin, kBos}) m_acceptors[s] = std::thread([this, s] { Accept(static_cast<Server>(s)); });
}

// The order matters. Joining the acceptors first means no new worker or descriptor can appear;
// dropping the connections then wakes workers blocked in a read. The workers are moved out under
// the lock but joined without it, because Serve needs m_mutex to finish.
OscarNetwork::~OscarNetwork() {
  m_stop = true;
  for (auto& t : m_acceptors) t.join();
  DropConnections(kLogin);
  DropConnections(kBos);
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    workers.swap(m_workers);
  }
  for (auto& t : workers) t.join();
  for (int fd : m_listen) ::close(fd);
}

// A second call for the same server, connection and step replaces the first. Act looks the entry
// up when the step is reached, so it must be set before then.
void OscarNetwork::Override(Server server, int step, Action action, int connection) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_overrides[std::make_tuple(static_cast<int>(server), connection, step)] = std::move(action);
}

void OscarNetwork::SetBuddies(const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_buddies = names;
}

void OscarNetwork::SetLoginError(uint16_t code) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_loginError = code;
}

void OscarNetwork::SetBosAddress(const std::string& address) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_bosAddress = address;
}

std::vector<std::string> OscarNetwork::Received(Server server) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_received[server];
}

int OscarNetwork::Connections(Server server) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_connections[server];
}

// SNAC (04,06): | cookie (8) | channel (2) | name (1 + n) | TLV 2 | TLV 0501 (5) |
// 0101 | length + 4 | charset (2) | FFFF | text |
std::vector<OscarNetwork::Message> OscarNetwork::Messages() const {
  std::vector<Message> out;
  for (const std::string& f : Received(kBos)) {
    if (f.size() < 27 || At16(f, 6) != 0x0004 || At16(f, 8) != 0x0006) continue;
    // Offset 26 follows the 6-byte FLAP header, the 10-byte SNAC header, the cookie and the
    // channel. For the name "bob", at is 27 + 3 + 4 + 5 = 39, so the length is read at 41, the
    // charset at 43 and the text from 47.
    size_t nameLength = static_cast<unsigned char>(f[26]);
    size_t at = 27 + nameLength + 4 + 5;
    // The 0101 length also covers the charset and FFFF; a value below 4 would wrap around in the
    // subtraction below.
    if (f.size() < at + 8 || At16(f, at + 2) < 4) continue;
    size_t length = At16(f, at + 2) - 4u;
    out.push_back({f.substr(27, nameLength), At16(f, at + 4), f.substr(at + 8, length)});
  }
  return out;
}

// Only shuts the sockets down. Serve still owns each descriptor and closes it once its read has
// failed, so a number is not reused while a worker holds it.
void OscarNetwork::DropConnections(Server server) {
  std::lock_guard<std::mutex> hold(m_mutex);
  for (int fd : m_open[server]) ::shutdown(fd, SHUT_RDWR);
}

bool OscarNetwork::WaitReceived(Server server, size_t count) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Received(server).size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Frame(1, 0x1000, Be32(1)) gives 2A 01 10 00 00 04 00 00 00 01. The length field has 16 bits, so
// data must stay below 65536 bytes.
std::string OscarNetwork::Frame(uint8_t channel, uint16_t sequence, const std::string& data) {
  return std::string(1, '\x2A') + static_cast<char>(channel) + Be16(sequence) +
         Be16(static_cast<uint16_t>(data.size())) + data;
}

// The header is 10 bytes, so in a complete frame the body starts at offset 16. The request id is
// always zero rather than copied from the request.
std::string OscarNetwork::Snac(uint16_t family, uint16_t subtype, const std::string& body) {
  return Be16(family) + Be16(subtype) + Be16(0) + Be32(0) + body;
}

std::string OscarNetwork::Tlv(uint16_t type, const std::string& value) {
  return Be16(type) + Be16(static_cast<uint16_t>(value.size())) + value;
}

// Characters that are not hex digits are skipped, so "2A 01" and "2a:01" give the same two bytes.
// An odd last digit is dropped.
std::string OscarNetwork::Hex(const std::string& hex) {
  std::string out;
  std::string digits;
  for (char c : hex)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return out;
}

std::string OscarNetwork::ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

void OscarNetwork::Accept(Server server) {
  while (!m_stop) {
    // The short wait lets the loop notice m_stop within about 20 ms when no client comes.
    if (!Wait(m_listen[server], 20)) continue;
    int fd = ::accept(m_listen[server], nullptr, nullptr);
    if (fd < 0) continue;
    // Numbering the connection, listing its descriptor and storing its thread happen under one
    // lock, so DropConnections cannot see a half-registered connection.
    std::lock_guard<std::mutex> hold(m_mutex);
    int connection = m_connections[server]++;
    m_open[server].push_back(fd);
    m_workers.emplace_back([this, server, fd, connection] { Serve(server, fd, connection); });
  }
}

bool OscarNetwork::ReadFrame(int fd, std::string* frame) {
  char header[6];
  if (!ReadExactly(fd, header, sizeof header)) return false;
  // The length is in header bytes 4 and 5. The header stays in front of the data in *frame, so
  // offsets elsewhere count from the start of the FLAP frame.
  size_t length = At16(std::string(header, 6), 4);
  std::string data(length, '\0');
  if (length > 0 && !ReadExactly(fd, &data[0], length)) return false;
  *frame = std::string(header, 6) + data;
  return true;
}

// Sends the step's frames, or what its override says; false when the connection ends.
bool OscarNetwork::Act(int fd, Server server, int connection, int step, const std::vector<std::string>& normal) {
  Action action{Action::kRaw, {}};
  bool overridden = false;
  {
    // The action is copied so that the sending below runs without the lock and a slow client does
    // not hold up the other connections.
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_overrides.find(std::make_tuple(static_cast<int>(server), connection, step));
    if (it != m_overrides.end()) {
      action = it->second;
      overridden = true;
    }
  }
  if (!overridden) {
    for (const std::string& frame : normal) SendAll(fd, frame);
    return true;
  }
  if (action.kind == Action::kClose) return false;
  if (action.kind == Action::kRaw) SendAll(fd, action.bytes);
  return true;  // silence: nothing sent, the connection stays
}

// Step 0 is the greeting and step n handles the n-th frame received, counting frames that get no
// answer. A close set for step 9 thus happens after the ninth frame has been recorded.
void OscarNetwork::Serve(Server server, int fd, int connection) {
  std::vector<std::string> hello;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    hello.push_back(Frame(1, m_sequence[server]++, Be32(1)));
  }
  bool open = Act(fd, server, connection, 0, hello);
  for (int step = 1; open && !m_stop; ++step) {
    std::string frame;
    if (!ReadFrame(fd, &frame)) break;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_received[server].push_back(frame);
    }
    bool signOff = frame.size() > 1 && frame[1] == 4;
    // Answer runs even when an override replaces its frames, so the sequence numbers it takes are
    // used up either way. A channel 4 frame still gets its step before the loop ends.
    open = Act(fd, server, connection, step, Answer(server, frame));
    if (signOff) break;
  }
  {
    // The descriptor leaves the list before it is closed; otherwise DropConnections could shut
    // down an unrelated socket that was given the same number.
    std::lock_guard<std::mutex> hold(m_mutex);
    auto& list = m_open[server];
    for (auto it = list.begin(); it != list.end(); ++it)
      if (*it == fd) {
        list.erase(it);
        break;
      }
  }
  ::close(fd);
}

std::vector<std::string> OscarNetwork::Answer(Server server, const std::string& frame) {
  std::lock_guard<std::mutex> hold(m_mutex);
  uint8_t channel = frame.size() > 1 ? static_cast<uint8_t>(frame[1]) : 0;
  uint16_t family = At16(frame, 6), subtype = At16(frame, 8);
  // The counter belongs to the server, not the connection, so a second connection continues where
  // the first stopped.
  uint16_t& seq = m_sequence[server];
  std::string answer = m_loginError != 0
                           ? Tlv(1, "account") + Tlv(8, Be16(m_loginError))
                           : Tlv(1, "account") + Tlv(5, m_bosAddress) + Tlv(6, kCookie);
  if (server == kLogin) {
    // A bare hello is 10 bytes, the 6-byte header and a 4-byte version, and gets no answer here;
    // anything longer is taken as a login.
    if (channel == 1 && frame.size() > 10) return {Frame(4, seq++, answer)};  // ICQ credentials
    // sizeof counts the terminating zero, so the length prefix is 10 for the ten characters of
    // kKey.
    if (channel == 2 && family == 0x17 && subtype == 0x06)
      return {Frame(2, seq++, Snac(0x17, 0x07, Be16(static_cast<uint16_t>(sizeof kKey - 1)) + kKey))};
    if (channel == 2 && family == 0x17 && subtype == 0x02) return {Frame(2, seq++, Snac(0x17, 0x03, answer))};
    return {};
  }
  if (channel == 1) return {Frame(2, seq++, Snac(0x01, 0x03, Be16(1) + Be16(2) + Be16(3) + Be16(4)))};
  if (channel != 2) return {};
  if (family == 0x01 && subtype == 0x17) return {Frame(2, seq++, Snac(0x01, 0x18, Be16(1) + Be16(3)))};
  if (family == 0x01 && subtype == 0x06) return {Frame(2, seq++, Snac(0x01, 0x07, Be16(0)))};
  if (family == 0x04 && subtype == 0x04) return {Frame(2, seq++, Snac(0x04, 0x05, Be16(2) + Be32(3)))};
  if (family == 0x13 && subtype == 0x04) {
    // A group item first, then each buddy (type 0) with some additional data.
    std::string items = Be16(5) + "Group" + Be16(1) + Be16(0) + Be16(1) + Be16(0);
    uint16_t id = 1;
    // The data length of 4 is the size of the empty TLV, two bytes each of type and length. Ids
    // count from 1 in list order, within group 1.
    for (const std::string& name : m_buddies)
      items += Be16(static_cast<uint16_t>(name.size())) + name + Be16(1) + Be16(id++) + Be16(0) + Be16(4) +
               Tlv(0x131, "");
    // The item count is one more than the buddies because of the group item.
    return {Frame(2, seq++,
                  Snac(0x13, 0x06, std::string(1, '\0') + Be16(static_cast<uint16_t>(m_buddies.size() + 1)) + items +
                                       Be32(0)))};
  }
  // The acknowledgement repeats the message's cookie and channel, the 10 bytes from offset 16.
  if (family == 0x04 && subtype == 0x06) return {Frame(2, seq++, Snac(0x04, 0x0C, frame.substr(16, 10)))};
  return {};
}

}  // namespace orvtest
