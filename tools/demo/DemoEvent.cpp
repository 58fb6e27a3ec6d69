// Demo step "event": a syslog receiver on 127.0.0.1 UDP port 514 inside this process,
// one event source registered in a temporary registry, one event reported to the
// receiver as RFC 5424 syslog, and what arrived.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DemoSupport.hpp"
#include "orvnotify/CEventLogger.hpp"

namespace {

using demo::ScopedFd;

using demo::TemporaryRegistry;

int RunEventDemo() {
  ScopedFd receiver(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (receiver.Get() < 0 || !demo::BindIPv4(receiver.Get(), "127.0.0.1", 514)) {
    std::printf("receiver: cannot bind 127.0.0.1 udp 514 (%s; the syslog port needs root)\n", std::strerror(errno));
    return 1;
  }
  std::printf("receiver: syslog on 127.0.0.1 udp 514\n");
  TemporaryRegistry registry;
  if (!registry.Ready()) {
    std::printf("registry: cannot make a temporary directory\n");
    return 1;
  }

  const char* source = "ORVNotifyDemo";
  int rc = CEventLogger::CreateSource(source, nullptr, 0);
  std::printf("CreateSource(%s): %d\n", source, rc);
  if (rc != 0) return 1;
  {
    CEventLogger logger(source, "127.0.0.1");
    rc = logger.OpenSource(0, 0);
    if (rc == 0) rc = logger.ReportEventA(ORV_EVENTLOG_WARNING, 5, 0x80050258, "disk space is low on /var");
    std::printf("ReportEventA: %d\n", rc);
  }
  CEventLogger::RemoveSource(source);
  if (rc != 0) return 1;

  pollfd p{receiver.Get(), POLLIN, 0};
  char datagram[9000];
  ssize_t n = ::poll(&p, 1, 3000) == 1 ? ::recv(receiver.Get(), datagram, sizeof datagram - 1, 0) : -1;
  if (n <= 0) {
    std::printf("receiver: nothing arrived within 3 s\n");
    return 1;
  }
  datagram[n] = '\0';
  std::printf("receiver got: %s\n", datagram);
  return 0;
}

const demo::DemoRegistration kDemo({"event", RunEventDemo});

}  // namespace
