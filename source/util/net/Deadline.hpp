// Deadline: the point on the monotonic clock by which a whole call must end. A socket
// carries one (OrvSocket::setDeadline) and cuts every wait to it: connect, the proxy
// handshake, the TLS handshake, each read and write. A peer that drips bytes then cannot
// stretch a call, since the time left only shrinks. Without a deadline each wait keeps
// just its own time-out. A value type; copies are independent.
#pragma once

#include <chrono>
#include <climits>

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // No deadline: waits are bounded by their own time-outs only.
  Deadline() = default;
  // ms from now; 0 or less gives no deadline, as a time-out of 0 means "no limit" here.
  static Deadline In(int ms) {
    Deadline d;
    if (ms > 0) {
      d.m_set = true;
      d.m_at = Clock::now() + std::chrono::milliseconds(ms);
    }
    return d;
  }

  bool IsSet() const { return m_set; }
  bool Expired() const { return m_set && Clock::now() >= m_at; }
  // The point itself, for a wait_until; only meaningful when set.
  Clock::time_point At() const { return m_at; }

  // Whole milliseconds left, rounded up so that a wait never ends before the deadline;
  // 0 once it has passed. Only meaningful when set.
  int LeftMs() const {
    auto left = m_at - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left + std::chrono::milliseconds(1) -
                                                                    Clock::duration(1))
                  .count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
  }

  // A wait in the sockets' convention (0 = no limit, negative = already spent, else
  // milliseconds) cut to what is left of the deadline: never longer, negative once spent.
  int Cap(int waitMs) const {
    if (!m_set || waitMs < 0) return waitMs;
    int left = LeftMs();
    if (left == 0) return -1;
    return waitMs == 0 || waitMs > left ? left : waitMs;
  }

  // The earlier of two deadlines (an unset one is the later).
  static Deadline Earlier(const Deadline& a, const Deadline& b) {
    if (!a.m_set) return b;
    if (!b.m_set) return a;
    return a.m_at <= b.m_at ? a : b;
  }

 private:
  bool m_set = false;
  Clock::time_point m_at{};
};
