/*
 * Plays the server side of SMTP just far enough for a client to deliver mail. Each connection runs
 * Serve on its own thread, which gathers bytes in pending and switches between command lines and
 * message data by the data flag. The counters are atomic; the list of taken messages is shared
 * with the test under m_mutex.
 */
#include "support/CountingSmtpSink.hpp"

#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvtest {

namespace {

const int kWaitMs = 10000;

void Say(int fd, const char* text) { (void)::send(fd, text, std::char_traits<char>::length(text), MSG_NOSIGNAL); }

}  // namespace

std::vector<CountingSmtpSink::Message> CountingSmtpSink::Taken() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_taken;
}

void CountingSmtpSink::Serve(int fd) {
  Say(fd, "220 sink ESMTP\r\n");
  std::string pending, recipient;
  bool data = false;
  char buffer[8192];
  for (;;) {
    if (m_acceptor.Stopping() || !ReadableWithin(fd, kWaitMs)) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    // One read may bring several commands or only part of one, so this works through what is
    // complete and leaves the rest in pending.
    for (;;) {
      if (data) {
        const size_t end = pending.find("\r\n.\r\n");
        if (end == std::string::npos) break;
        Message taken{recipient, ""};
        const size_t subject = pending.find("\r\nSubject: ");
        // The key is 11 characters long: found at 20, it puts the value at 31, and a line end at
        // 33 gives 33 - 20 - 11 = 2 characters. Without the field, npos is not below end and the
        // subject stays empty.
        if (subject < end) taken.subject = pending.substr(subject + 11, pending.find("\r\n", subject + 2) - subject - 11);
        pending.erase(0, end + 5);
        data = false;
        ++m_messages;
        {
          // Stored before the reply, so a client that has read its 250 finds the message in Taken.
          std::lock_guard<std::mutex> lock(m_mutex);
          m_taken.push_back(taken);
        }
        Say(fd, "250 queued\r\n");
        continue;
      }
      const size_t eol = pending.find("\r\n");
      if (eol == std::string::npos) break;
      const std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 2);
      if (::strncasecmp(line.c_str(), "EHLO", 4) == 0) {
        Say(fd, "250-sink\r\n250 8BITMIME\r\n");
      } else if (::strncasecmp(line.c_str(), "RCPT TO:", 8) == 0) {
        recipient = line.substr(line.find('<'));
        Say(fd, "250 ok\r\n");
      } else if (::strncasecmp(line.c_str(), "DATA", 4) == 0) {
        data = true;
        Say(fd, "354 go\r\n");
      } else if (::strncasecmp(line.c_str(), "RSET", 4) == 0) {
        ++m_resets;
        Say(fd, "250 reset\r\n");
      } else if (::strncasecmp(line.c_str(), "QUIT", 4) == 0) {
        ++m_quits;
        Say(fd, "221 bye\r\n");
        ::close(fd);
        return;
      } else {
        Say(fd, "250 ok\r\n");
      }
    }
  }
  ::close(fd);
}

}  // namespace orvtest
