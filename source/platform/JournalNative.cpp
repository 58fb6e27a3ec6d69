// Entries for the journal over its native protocol, as its documentation describes it:
// datagrams on an AF_UNIX socket, and a memfd for an entry over the datagram limit.
#include "source/platform/JournalNative.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace journal {

namespace {

constexpr int kSendTimeoutSeconds = 5;

// Closes a descriptor on every way out.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

bool Address(const std::string& path, sockaddr_un* address) {
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

int SendDatagram(int fd, const sockaddr_un& address, const std::string& entry) {
  ssize_t n;
  do
    n = ::sendto(fd, entry.data(), entry.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                 sizeof address);
  while (n < 0 && errno == EINTR);
  return n < 0 ? errno : 0;
}

// The entry in a sealed memfd, the descriptor the only content of the datagram.
int SendMemfd(int fd, const sockaddr_un& address, const std::string& entry) {
  Fd memory(::memfd_create("orvnotify-journal", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (memory.fd < 0) return errno;
  for (size_t done = 0; done < entry.size();) {
    ssize_t n = ::write(memory.fd, entry.data() + done, entry.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  // The journal only takes a memfd that can no longer change under it.
  if (::fcntl(memory.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) return errno;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_name = const_cast<sockaddr_un*>(&address);
  message.msg_namelen = sizeof address;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &memory.fd, sizeof(int));
  ssize_t n;
  do
    n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n < 0 ? errno : 0;
}

// A value goes as a line unless it holds a newline.
bool NeedsBinaryForm(const std::string& value) { return value.find('\n') != std::string::npos; }

}  // namespace

std::string SocketPath() {
  const char* path = std::getenv("ORVNOTIFY_JOURNAL_SOCKET");
  return (path != nullptr && *path != '\0') ? path : kDefaultSocket;
}

bool IsSocket(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string Serialize(const Fields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    out += name;
    if (!NeedsBinaryForm(value)) {
      out += '=';
      out += value;
      out += '\n';
      continue;
    }
    out += '\n';
    uint64_t length = value.size();
    for (int i = 0; i < 8; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
    out += value;
    out += '\n';
  }
  return out;
}

int Send(const std::string& path, const std::string& entry) {
  sockaddr_un address{};
  if (!Address(path, &address)) return ENAMETOOLONG;
  Fd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd.fd < 0) return errno;
  // A journal that stops reading fills its queue; a report then fails (EAGAIN) instead of
  // waiting for it for ever.
  timeval limit{kSendTimeoutSeconds, 0};
  if (::setsockopt(fd.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) return errno;
  int error = SendDatagram(fd.fd, address, entry);
  // EMSGSIZE: over the socket's datagram limit; ENOBUFS: over what the buffers take.
  if (error == EMSGSIZE || error == ENOBUFS) error = SendMemfd(fd.fd, address, entry);
  return error;
}

}  // namespace journal
