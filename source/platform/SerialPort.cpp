// The serial port over termios (POSIX.1 General Terminal Interface) and poll.
#include "source/platform/SerialPort.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Saturates at INT_MAX: a total time-out past it would turn negative, and poll takes a
// negative time-out as no time-out at all.
int RemainingMs(Clock::time_point deadline) {
  // The cast drops fractions, so less than one millisecond left already counts as expired. The
  // steady clock keeps changes of the system time out of the wait.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left < std::numeric_limits<int>::max() ? static_cast<int>(left) : std::numeric_limits<int>::max();
}

// B0 marks a rate that is not in the list; SetLineSettings must catch it, because termios takes B0
// as a request to hang up.
speed_t BaudConstant(unsigned baud) {
  switch (baud) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

// Searches through BaudConstant because a speed_t is a code that need not equal the rate. A speed
// outside the list gives 0.
unsigned BaudValue(speed_t speed) {
  const unsigned known[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  for (unsigned baud : known)
    if (BaudConstant(baud) == speed) return baud;
  return 0;
}

// Waits for the descriptor to become ready; 0 ready, 1 timed out, -1 failed (errno set).
int WaitReady(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, timeoutMs);
    if (n > 0) {
      // poll() reports a bad descriptor as an event, not as an error, so errno is set here to keep
      // the promise made for -1.
      if (p.revents & POLLNVAL) {
        errno = EBADF;
        return -1;
      }
      return 0;  // POLLERR / POLLHUP surface as a failing read or write
    }
    if (n == 0) return 1;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

CSerialPort::~CSerialPort() {
  if (m_fd >= 0) ::close(m_fd);
}

// Records the error and returns false, so that a failing method can do both in one return
// statement.
bool CSerialPort::Fail(int error) {
  m_lastError = error;
  return false;
}

std::string CSerialPort::DevicePath(int index) {
  const char* pattern = std::getenv("ORVNOTIFY_COM_DEVICE");
  if (pattern == nullptr || *pattern == '\0') return "/dev/ttyS" + std::to_string(index);
  // The pattern comes from the environment: it is expanded here, never used as a format.
  std::string path;
  // The default path counts from 0 and the pattern from 1: index 0 is /dev/ttyS0, but a pattern
  // ending in "%d" ends in "1". "%%" gives one percent sign, so "%%d" comes out as "%d". Any other
  // character is copied.
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      path += std::to_string(index + 1);
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      path += '%';
      ++p;
    } else {
      path += *p;
    }
  }
  return path;
}

std::unique_ptr<CSerialPort> CSerialPort::Open(const std::string& path, int* error) {
  *error = 0;
  if (path.empty() || path.size() > serial_limits::kMaxDevicePath) {
    *error = ENAMETOOLONG;
    return nullptr;
  }
  // Non-blocking, so that opening waits for no carrier and every wait is poll's.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  // From here the object owns fd, so each early return below closes it. The error is stored before
  // that close can change errno.
  std::unique_ptr<CSerialPort> port(new CSerialPort(fd));
  if (!::isatty(fd)) {
    *error = ENOTTY;
    return nullptr;
  }
  // An advisory lock that is refused at once, not waited for, when another holder has the device.
  // It works only among programs that also call flock().
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno;
    return nullptr;
  }
  ::ioctl(fd, TIOCEXCL);  // refuses further opens by other programs (not by root)
  return port;
}

bool CSerialPort::GetLineSettings(SerialLineSettings* settings) {
  termios tio{};
  if (::tcgetattr(m_fd, &tio) != 0) return Fail(errno);
  // Only the output speed is reported, and 0 stands for a rate outside the known list.
  settings->baudRate = BaudValue(::cfgetospeed(&tio));
  switch (tio.c_cflag & CSIZE) {
    case CS5: settings->dataBits = 5; break;
    case CS6: settings->dataBits = 6; break;
    case CS7: settings->dataBits = 7; break;
    default: settings->dataBits = 8; break;
  }
  settings->parity = !(tio.c_cflag & PARENB) ? SerialParity::kNone
                     : (tio.c_cflag & PARODD) ? SerialParity::kOdd
                                              : SerialParity::kEven;
  settings->stopBits = (tio.c_cflag & CSTOPB) ? SerialStopBits::kTwo : SerialStopBits::kOne;
  return true;
}

bool CSerialPort::SetLineSettings(const SerialLineSettings& settings) {
  termios tio{};
  // Starts from the current settings, so that what is not changed below stays as the device had
  // it.
  if (::tcgetattr(m_fd, &tio) != 0) return Fail(errno);
  speed_t speed = BaudConstant(settings.baudRate);
  if (speed == B0) return Fail(EINVAL);
  // Hardware flow control is not part of SerialLineSettings, so its present state is saved and put
  // back after the flags are cleared.
  tcflag_t keepFlow = tio.c_cflag & CRTSCTS;
  ::cfmakeraw(&tio);
  // cfmakeraw() has chosen 8 bits without parity; the size bits must be cleared before another
  // size is or-ed in, or the two codes would mix.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  // CREAD turns the receiver on, and CLOCAL makes the line ignore carrier, so a device that does
  // not raise it can still be used.
  tio.c_cflag |= CREAD | CLOCAL | keepFlow;
  switch (settings.dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    case 8: tio.c_cflag |= CS8; break;
    default: return Fail(EINVAL);
  }
  if (settings.parity != SerialParity::kNone) tio.c_cflag |= PARENB;
  // Odd parity needs both flags: PARENB turns parity on and PARODD selects odd; PARENB alone means
  // even.
  if (settings.parity == SerialParity::kOdd) tio.c_cflag |= PARODD;
  if (settings.stopBits == SerialStopBits::kTwo) tio.c_cflag |= CSTOPB;
  tio.c_cc[VMIN] = 0;  // reads never block: poll does the waiting
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return Fail(errno);
  // Applied at once, without waiting for queued output; a caller that needs the old settings for
  // pending bytes calls Flush first.
  if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) return Fail(errno);
  return true;
}

bool CSerialPort::GetModemStatus(unsigned* status) {
  int lines = 0;
  if (::ioctl(m_fd, TIOCMGET, &lines) != 0) return Fail(errno);
  *status = ((lines & TIOCM_CTS) ? kSerialCtsOn : 0u) | ((lines & TIOCM_DSR) ? kSerialDsrOn : 0u) |
            ((lines & TIOCM_RNG) ? kSerialRingOn : 0u) | ((lines & TIOCM_CAR) ? kSerialDcdOn : 0u);
  return true;
}

bool CSerialPort::Read(void* buffer, size_t size, size_t* received) {
  *received = 0;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  // The total grows with the request: a multiplier of 2 ms, 100 bytes and a constant of 50 ms give
  // 250 ms.
  const unsigned total = m_timeouts.readTotalMultiplierMs * static_cast<unsigned>(size) +
                         m_timeouts.readTotalConstantMs;
  const Clock::time_point start = Clock::now();
  // Without a total the interval time-out bounds the wait. When that is zero too, the deadline is
  // now, and the call returns only what has already arrived.
  const Clock::time_point deadline =
      start + std::chrono::milliseconds(total != 0 ? total : m_timeouts.readIntervalMs);
  Clock::time_point intervalEnd = deadline;
  while (*received < size) {
    // The first byte may take until the deadline. After it, the gap between bytes counts as well,
    // and whichever limit comes first ends the read.
    int waitMs = RemainingMs(*received == 0 ? deadline : std::min(deadline, intervalEnd));
    int ready = WaitReady(m_fd, POLLIN, waitMs);
    if (ready < 0) return Fail(errno);
    if (ready > 0) break;  // time-out: what arrived so far is the result
    ssize_t n = ::read(m_fd, out + *received, size - *received);
    if (n < 0) {
      // Readiness can be gone by the time of the read; the loop then waits again with what is left
      // of the time.
      if (errno == EINTR || errno == EAGAIN) continue;
      return Fail(errno);
    }
    if (n == 0) return Fail(EIO);  // the other side hung up
    *received += static_cast<size_t>(n);
    // Each arrival restarts the interval. With no interval set, intervalEnd stays at the deadline
    // and has no effect.
    if (m_timeouts.readIntervalMs != 0)
      intervalEnd = Clock::now() + std::chrono::milliseconds(m_timeouts.readIntervalMs);
  }
  return true;
}

bool CSerialPort::Write(const void* data, size_t size, size_t* written) {
  *written = 0;
  const unsigned char* in = static_cast<const unsigned char*>(data);
  unsigned total = m_timeouts.writeTotalMultiplierMs * static_cast<unsigned>(size) +
                   m_timeouts.writeTotalConstantMs;
  // Zero time-outs do not mean waiting for ever here: a default limit takes their place.
  if (total == 0) total = serial_limits::kDefaultWriteWaitMs;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(total);
  while (*written < size) {
    // Writing is tried before waiting, so poll() is needed only when the driver takes nothing. A
    // time-out still returns true, so the caller must compare *written with size.
    ssize_t n = ::write(m_fd, in + *written, size - *written);
    if (n > 0) {
      *written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return Fail(errno);
    int ready = WaitReady(m_fd, POLLOUT, RemainingMs(deadline));
    if (ready < 0) return Fail(errno);
    if (ready > 0) break;  // time-out: the caller sees the short count
  }
  return true;
}

bool CSerialPort::Flush() {
  // No byte count is known here, so only the constant part of the write time-out applies.
  unsigned total = m_timeouts.writeTotalConstantMs;
  if (total == 0) total = serial_limits::kDefaultWriteWaitMs;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(total);
  // tcdrain() could wait for ever on a line held by flow control; poll the queue instead.
  for (;;) {
    int queued = 0;
    // A device that cannot report its output queue is treated as drained.
    if (::ioctl(m_fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
    // The queue is looked at before the clock, so output that has just drained succeeds even at
    // the deadline.
    if (RemainingMs(deadline) == 0) return Fail(ETIMEDOUT);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
