#include "source/notify/pager/SerialLineStream.hpp"

#include <climits>

#include "source/notify/pager/PagerModem.hpp"

int SerialLineStream::WaitMs(const Deadline& deadline) const {
  const int wait = m_waitMs > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(m_waitMs);
  return wait == 0 ? -1 : deadline.Cap(wait);  // negative: nothing left to wait
}

LineStream::Status SerialLineStream::Write(const char* data, size_t length, bool, const Deadline& deadline) {
  if (deadline.IsSet()) {
    const int wait = deadline.Cap(0);
    if (wait < 0) return kTimedOut;
    SerialTimeouts timeouts;
    timeouts.writeTotalConstantMs = static_cast<unsigned>(wait);
    m_port.SetTimeouts(timeouts);
  }
  size_t written = 0;
  bool ok = m_port.Write(data, length, &written);
  ok = m_port.Flush() && ok;
  return ok && written == length ? kOk : kFailed;
}

LineStream::Status SerialLineStream::Read(char* buffer, size_t capacity, size_t* got, const Deadline& deadline) {
  *got = 0;
  if (capacity == 0) return kFailed;
  const int wait = WaitMs(deadline);
  if (wait <= 0) return kTimedOut;
  SerialTimeouts timeouts;
  timeouts.readIntervalMs = pager_limits::kByteIntervalMs;
  timeouts.readTotalConstantMs = static_cast<unsigned>(wait);
  timeouts.writeTotalConstantMs = m_waitMs;
  m_port.SetTimeouts(timeouts);
  size_t received = 0;
  if (!m_port.Read(buffer, 1, &received)) return kFailed;
  if (received == 0) return kTimedOut;
  *got = received;
  return kOk;
}
