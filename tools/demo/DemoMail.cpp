// Demo step "mail": an SMTP receiver on 127.0.0.1 inside this process, one message with
// an attachment sent to it through SendEMailEx (AUTH PLAIN), and what it received.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "DemoSupport.hpp"
#include "DemoTcpReceiver.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// Speaks just enough SMTP for one message: greeting, EHLO with AUTH PLAIN, AUTH, MAIL,
// RCPT, DATA up to the dot line, QUIT. Every read is bounded in size and time.
class DemoSmtpReceiver {
 public:
  bool Ready() const { return m_tcp.Ready(); }
  unsigned short Port() const { return m_tcp.Port(); }
  const std::string& Dialogue() {
    m_tcp.Wait();
    return m_dialogue;
  }
  const std::string& Message() {
    m_tcp.Wait();
    return m_message;
  }

 private:
  bool ReadUntil(int c, const std::string& end, std::string* text) {
    char buffer[4096];
    while (text->size() < (1u << 20)) {
      if (text->size() >= end.size() && text->compare(text->size() - end.size(), end.size(), end) == 0) return true;
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, demo::DemoTcpReceiver::kWaitMs) <= 0) return false;
      // One byte at a time: the client sends its next command only after our reply.
      ssize_t n = ::recv(c, buffer, 1, 0);
      if (n <= 0) return false;
      text->append(buffer, static_cast<size_t>(n));
    }
    return false;
  }
  void Say(int c, const char* reply) { (void)::send(c, reply, std::char_traits<char>::length(reply), MSG_NOSIGNAL); }
  bool Command(int c, const char* reply) {
    std::string line;
    if (!ReadUntil(c, "\r\n", &line)) return false;
    m_dialogue += "C: " + (line.compare(0, 10, "AUTH PLAIN") == 0 ? std::string("AUTH PLAIN ****\r\n") : line);
    m_dialogue += std::string("S: ") + reply;
    Say(c, reply);
    return true;
  }
  void Serve(int c) {
    Say(c, "220 demo.orvnotify ESMTP ready\r\n");
    if (Command(c, "250-demo.orvnotify Hello\r\n250 AUTH PLAIN\r\n") && Command(c, "235 accepted\r\n") &&
        Command(c, "250 sender ok\r\n") && Command(c, "250 recipient ok\r\n") && Command(c, "354 go ahead\r\n") &&
        ReadUntil(c, "\r\n.\r\n", &m_message)) {
      Say(c, "250 queued\r\n");
      Command(c, "221 bye\r\n");
    }
  }

  std::string m_dialogue, m_message;
  demo::DemoTcpReceiver m_tcp{[this](int c) { Serve(c); }};  // last: its thread uses the members above
};

int RunMailDemo() {
  DemoSmtpReceiver receiver;
  if (!receiver.Ready()) {
    std::printf("cannot listen on 127.0.0.1\n");
    return 1;
  }
  char attachment[] = "/tmp/orvnotify-demo-XXXXXX";
  int fd = ::mkstemp(attachment);
  if (fd >= 0) {
    const char text[] = "disk /var at 97%\n";
    (void)::write(fd, text, sizeof text - 1);
    ::close(fd);
  }
  char refused[256] = "";
  int rc = SendEMailEx("127.0.0.1", receiver.Port(), "demo", "demo-password", AUTH_PLAIN,
                       "Disk almost full \xE2\x80\x94 demo", "\"ORVNotify demo\" <demo@orvnotify.invalid>",
                       "ops@orvnotify.invalid", "The disk of host demo is almost full.\r\n", fd >= 0 ? attachment : nullptr,
                       "utf-8", refused, sizeof refused);
  if (fd >= 0) ::unlink(attachment);
  std::printf("SendEMailEx: %d %s\n", rc, ORVNotifyResultText(rc));
  std::printf("-- SMTP dialogue --\n%s", receiver.Dialogue().c_str());
  const std::string& message = receiver.Message();
  std::printf("-- message header block (%zu bytes in all) --\n%s\n", message.size(),
              message.substr(0, message.find("\r\n\r\n")).c_str());
  return rc == 0 && !message.empty() ? 0 : 1;
}

const demo::DemoRegistration kDemo({"mail", RunMailDemo});

}  // namespace
