/*
 * Binds a datagram socket to a path and turns each arriving entry into plain bytes, whether it
 * came in the datagram itself or in a passed file descriptor. The constructor reports failure only
 * by leaving m_fd at -1, which Bound shows and Receive answers with false. The destructor removes
 * the path.
 */
#include "support/JournalReceiver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace orvtest {

JournalReceiver::JournalReceiver(const std::string& path) : m_path(path) {
  sockaddr_un address{};
  // Equal length is refused too, as the terminating zero must fit: with the 108 bytes Linux gives
  // sun_path, 107 characters pass and 108 do not.
  if (path.size() >= sizeof address.sun_path) return;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ::unlink(path.c_str());
  if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  // Large enough for the biggest entry that still goes as one datagram.
  int size = 4 << 20;
  if (m_fd >= 0) ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

JournalReceiver::~JournalReceiver() {
  if (m_fd >= 0) ::close(m_fd);
  ::unlink(m_path.c_str());
}

bool JournalReceiver::Receive(JournalDatagram* datagram, int waitMs) {
  pollfd p{m_fd, POLLIN, 0};
  if (m_fd < 0 || ::poll(&p, 1, waitMs) != 1) return false;
  std::vector<char> buffer(1 << 20);
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  iovec io{buffer.data(), buffer.size()};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n = ::recvmsg(m_fd, &message, MSG_CMSG_CLOEXEC);
  if (n < 0) return false;
  *datagram = JournalDatagram{};
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  if (header == nullptr || header->cmsg_type != SCM_RIGHTS) {
    datagram->bytes.assign(buffer.data(), static_cast<size_t>(n));
    return true;
  }
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
  datagram->viaMemfd = true;
  int seals = ::fcntl(fd, F_GET_SEALS);
  // The test for seals >= 0 is needed because a failed fcntl gives -1, whose bits are all set and
  // would pass the mask.
  datagram->sealed = seals >= 0 && (seals & (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE)) ==
                                       (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE);
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    datagram->bytes.resize(static_cast<size_t>(st.st_size));
    // Reads from offset 0 by pread, since a passed descriptor shares its file position with the
    // sender's, which may stand at the end after writing. A failed read leaves bytes empty.
    ssize_t got = ::pread(fd, datagram->bytes.data(), datagram->bytes.size(), 0);
    datagram->bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  ::close(fd);
  return true;
}

}  // namespace orvtest
