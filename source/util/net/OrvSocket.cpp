// OrvSocket: the object's lifetime and references, the handle's options, and the
// internal error codes with their public mapping. Connecting (OrvSocketConnect.cpp),
// transfers (OrvSocketTransfer.cpp), datagrams (OrvSocketDatagram.cpp) and TLS
// (OrvSocketSSL.cpp) have files of their own.
#include "source/util/net/OrvSocket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_codes.h"
#include "source/platform/SocketPlatform.hpp"
#include "source/util/net/OrvSecureHandler.hpp"

// Takes one socket handle through resolving, creation, connecting and transfer, with an optional
// TLS session on top of the same handle. PrepareAddressInfo leaves its answer in m_addrInfo, which
// connect, sendTo and preparedFamily then read; connect fills it itself when it is empty. recv and
// send share transferLoop, which goes through _recv and _send when a time-out or deadline applies
// and otherwise calls TLS or the system directly. Timed waits on the plain handle pass through
// waitFor, which cuts them to m_deadline. Failures leave an internal code in m_lastError, which
// LastError turns into a public one, and often the system's cause in m_systemError.
static_assert(static_cast<int>(OrvSocket::TYPE_STREAM) == static_cast<int>(SOCK_STREAM) &&
                  static_cast<int>(OrvSocket::TYPE_DATAGRAM) == static_cast<int>(SOCK_DGRAM),
              "OrvSocket's socket types are the system's");
// Callers' flags go unchanged into send and sendmsg, so the constant must carry the system's
// value; a mismatch stops the build instead of setting some other flag.
static_assert(static_cast<int>(OrvSocket::SEND_MORE) == static_cast<int>(MSG_MORE), "SEND_MORE is MSG_MORE");

namespace {

// Live socket objects; the first starts the socket platform and the last cleans it up.
// A mutex, not just an atomic, so a clean-up never overtakes the next start-up.
std::mutex g_instanceLock;
long g_instances = 0;

struct ErrorText {
  int code;
  const char* text;
};
// The error list expands this once for each of its rows. Only the value and the description reach
// the table; the name is dropped.
#define ORV_SOCKET_ERROR_ROW(name, value, description) {(value), (description)},
const ErrorText kErrorTexts[] = {ORV_SOCKET_ERRORS(ORV_SOCKET_ERROR_ROW)};
#undef ORV_SOCKET_ERROR_ROW

}  // namespace

OrvSocket::OrvSocket() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  // Only the step from 0 to 1 starts the platform. The lock is held during the start-up, so a
  // second thread's first socket waits until it is done.
  if (g_instances++ == 0) SocketPlatformStartup();
}

OrvSocket::~OrvSocket() {
  DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::~OrvSocket()", "m_socket=%d[%s(%d)]\n\n", m_socket, ORV_POS);
  if (m_socket != -1) OrvSocket::close();
  m_addrInfo.reset();  // before the platform clean-up below, as the socket itself
  std::lock_guard<std::mutex> lock(g_instanceLock);
  if (--g_instances == 0) SocketPlatformCleanup();
}

// Goes through the model's own _clone, so the model decides what the new socket takes over; a null
// model gives null.
OrvSocket* OrvSocket::CreateInstance(OrvSocket* model) { return model ? model->_clone() : nullptr; }

bool OrvSocket::close() {
  if (m_tls) m_tls->closeNotify();
  m_tls.reset();
  if (m_socket != -1) ::close(m_socket);
  m_socket = -1;
  m_type = 0;
  m_family = 0;
  m_datagramConnected = false;
  return true;
}

// Switches off the delay that gathers small writes into fuller segments. It acts on the present
// handle only, so it belongs after connect, which may put another handle in m_socket.
bool OrvSocket::setNoDelay() {
  int one = 1;
  return m_socket >= 0 && ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

// Kind 1 sets the receive time-out, 2 the send time-out and 3 both; any other kind is refused.
// These are options of the handle for blocking calls, separate from m_timeout, and are lost when
// the handle is replaced.
bool OrvSocket::setOpts(int kind, const void* value, int length, int) {
  int options[2] = {0, 0};
  int count = 0;
  switch (kind) {
    case 1:
      options[count++] = SO_RCVTIMEO;
      break;
    case 2:
      options[count++] = SO_SNDTIMEO;
      break;
    case 3:
      options[count++] = SO_RCVTIMEO;
      options[count++] = SO_SNDTIMEO;
      break;
    default:
      return false;
  }
  if (value == nullptr) return false;
  // Winsock takes these time-outs as a 32-bit count of milliseconds; POSIX as a timeval.
  timeval tv{};
  // The length alone tells the two forms apart: 4 bytes are milliseconds, the size of a timeval is
  // copied as it is, and any other length is refused. A count of 2500 becomes 2 seconds and 500000
  // microseconds.
  if (length == static_cast<int>(sizeof(int32_t))) {
    int32_t ms;
    std::memcpy(&ms, value, sizeof ms);
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
  } else if (length == static_cast<int>(sizeof(timeval))) {
    std::memcpy(&tv, value, sizeof tv);
  } else {
    return false;
  }
  for (int i = 0; i < count; ++i)
    if (::setsockopt(m_socket, SOL_SOCKET, options[i], &tv, sizeof tv) != 0) return false;
  return true;
}

bool OrvSocket::getOpts(int, void*, int*, int) { return true; }

// Milliseconds for a whole call, not for each wait within it. Zero means no limit in recv, send
// and recvln, but a single look in the WithTimeOut calls on a plain handle. A negative value
// counts as already spent.
void OrvSocket::setTimeOut(int ms) { m_timeout = ms; }

int OrvSocket::getTimeOut() { return m_timeout; }

OrvSocket* OrvSocket::addRef() {
  // Relaxed order is enough, because the caller already holds a reference and the object cannot
  // vanish meanwhile.
  m_refCount.fetch_add(1, std::memory_order_relaxed);
  return this;
}

int OrvSocket::release() {
  // The thread that drops the last reference must see all that the others wrote before they let
  // go, hence the stronger order. The count is kept in a local variable because the object may be
  // gone by the return.
  int left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

OrvSocket* OrvSocket::_clone() {
  // Copies the time-out and the deadline only. The handle, the TLS session and the prepared
  // addresses stay with the original, so the copy still has to be created or connected.
  OrvSocket* copy = CreateInstance(KIND_PLAIN, nullptr, 0, nullptr, nullptr);
  if (copy != nullptr) {
    copy->setTimeOut(m_timeout);
    copy->setDeadline(m_deadline);
  }
  return copy;
}

// A socket carries no other flag that F_SETFL sets (O_APPEND, O_ASYNC, O_DIRECT,
// O_NOATIME): O_NONBLOCK is set or cleared without reading the flags first.
int OrvSocket::setblock() { return ::fcntl(m_socket, F_SETFL, 0) == 0 ? 0 : ERR_INVALID_PACKAGE; }

int OrvSocket::setnonblock() { return ::fcntl(m_socket, F_SETFL, O_NONBLOCK) == 0 ? 0 : ERR_INVALID_PACKAGE; }

const char* OrvSocket::ErrorText(int internalCode) {
  for (const auto& e : kErrorTexts)
    if (e.code == internalCode) return e.text;
  return "";
}

// Codes with a public counterpart of their own are picked out by name, and the default splits the
// rest at ERR_PROXY_GENERAL. A new internal code therefore reads as a proxy failure when numbered
// at or below that value, and as an I/O failure when above it, unless it gets a case here.
int OrvSocket::PublicCode(int internalCode) {
  if (internalCode == ERR_NONE) return ORV_SOCK_OK;
  if (internalCode > 0) return ORV_SOCK_UNKNOWN;
  switch (internalCode) {
    case ERR_CREATE:
      return ORV_SOCK_CREATE_FAILED;
    case ERR_CONNECT:
      return ORV_SOCK_CONNECT_FAILED;
    case ERR_RESOLVE:
      return ORV_SOCK_UNRESOLVED;
    case ERR_PROXY_AUTH:
      return ORV_SOCK_PROXY_AUTH;
    case ERR_TIMEOUT:
      return ORV_SOCK_TIMEOUT;
    default:
      // Every proxy code (ERR_PROXY_GENERAL and below) reads as a failed proxy.
      return internalCode <= ERR_PROXY_GENERAL ? ORV_SOCK_PROXY_FAILED : ORV_SOCK_IO_FAILED;
  }
}

void OrvSocket::noteSystemError() { m_systemError = errno; }

int OrvSocket::LastError() {
  DebugTrace(ORV_TRACE_DETAIL, "OrvSocket::LastError()", "native error=%d[%s(%d)]\n\n", m_lastError, ORV_POS);
  return PublicCode(m_lastError);
}

// On a little-endian host these four swap the bytes, so the 16-bit value 0x0102 becomes 0x0201; on
// a big-endian host they return the value unchanged.
uint32_t OrvSocket::HostToNet32(uint32_t v) { return htonl(v); }
uint16_t OrvSocket::HostToNet16(uint16_t v) { return htons(v); }
uint32_t OrvSocket::NetToHost32(uint32_t v) { return ntohl(v); }
uint16_t OrvSocket::NetToHost16(uint16_t v) { return ntohs(v); }
