// Demo steps "trap", "trap2", "trap3" and "inform": a trap receiver on 127.0.0.1 inside
// this process, one SNMPv1 trap (SendSNMPTrap), SNMPv2c trap (SendSNMPTrapEx), SNMPv3
// trap (SendSNMPTrapV3, authNoPriv, so that the receiver can show its bindings) or v2c
// inform (SendSNMPInform, which the receiver acknowledges) sent to it, and what it decoded. Traps go to UDP port
// 162; without the privilege for it (or with 162 taken, say by snmptrapd) the receiver
// takes a free port and the demo points ORVNOTIFY_SNMP_TRAP_PORT at it for this process.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DemoSupport.hpp"
#include "TrapDecoder.hpp"
#include "orvnotify/orvnotify.h"
#include "source/util/wire/BerWriter.hpp"

namespace {

class DemoTrapReceiver {
 public:
  DemoTrapReceiver() {
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    if (Bind(162)) {
      std::printf("receiver: 127.0.0.1 udp 162\n");
      m_portSetting.Set(nullptr);
      return;
    }
    int why = errno;
    if (!Bind(0)) {
      ::close(m_fd);
      m_fd = -1;
      return;
    }
    std::printf(
        "receiver: 127.0.0.1 udp 162 is not available (%s); using udp %u through ORVNOTIFY_SNMP_TRAP_PORT\n",
        std::strerror(why), m_port);
    m_portSetting.Set(std::to_string(m_port).c_str());
  }
  ~DemoTrapReceiver() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool Ready() const { return m_fd >= 0; }

  // Waits (at most 3 s) for one datagram and decodes it; an inform is acknowledged with a
  // Response-PDU: the same message with the PDU's tag changed (RFC 3416 section 4.2.7).
  bool Receive(demo::DecodedTrap* trap) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0) {
      std::printf("receiver: nothing arrived within 3 s\n");
      return false;
    }
    std::vector<uint8_t> buf(65536);
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    ssize_t n = ::recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n <= 0) return false;
    std::printf("receiver: %zd bytes\n", n);
    if (!demo::DecodeTrap(buf.data(), static_cast<size_t>(n), trap)) {
      std::printf("receiver: not a trap message\n");
      return false;
    }
    if (trap->pduType == ber::kInformRequest && trap->version == 1) {
      // SEQUENCE, version (3 bytes), community: the PDU's tag follows.
      size_t header = buf[1] & 0x80 ? 2 + (buf[1] & 0x7F) : 2;
      size_t at = header + 3 + 2 + trap->community.size();
      if (at < static_cast<size_t>(n) && buf[at] == ber::kInformRequest) {
        buf[at] = ber::kResponse;
        ::sendto(m_fd, buf.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        std::printf("receiver: acknowledged the inform (request id %ld)\n", trap->requestId);
      }
    }
    return true;
  }

 private:
  bool Bind(unsigned short port) { return demo::BindIPv4(m_fd, "127.0.0.1", port, &m_port); }

  demo::ScopedEnv m_portSetting{"ORVNOTIFY_SNMP_TRAP_PORT"};
  int m_fd = -1;
  unsigned short m_port = 0;
};

void PrintTrap(const demo::DecodedTrap& trap) {
  if (trap.version == 3)
    std::printf("version v3, user \"%s\", engine %s, boots %ld, time %ld, %s\n", trap.user.c_str(),
                trap.engineId.c_str(), trap.boots, trap.engineTime,
                trap.encrypted ? "authPriv" : trap.authenticated ? "authNoPriv" : "noAuthNoPriv");
  else
    std::printf("version %s, community \"%s\"\n", trap.version == 0 ? "v1" : "v2c", trap.community.c_str());
  if (trap.version == 0)
    std::printf("enterprise %s, agent %s, generic %ld, specific %ld, time stamp %lu\n",
                trap.enterprise.c_str(), trap.agent.c_str(), trap.genericTrap, trap.specificTrap,
                trap.timeStamp);
  for (const std::string& b : trap.bindings) std::printf("  %s\n", b.c_str());
}

int RunTrapDemo() {
  DemoTrapReceiver receiver;
  if (!receiver.Ready()) {
    std::printf("receiver: no UDP socket on 127.0.0.1\n");
    return 1;
  }
  int rc = SendSNMPTrap("127.0.0.1", 1, "public", "Hello from the ORVNotify demo",
                        "disk /var at 91%\nfan 2 stopped", static_cast<const char*>(nullptr));
  std::printf("SendSNMPTrap: %d %s\n", rc, ORVNotifyResultText(rc));
  if (rc != ORV_OK) return 1;
  demo::DecodedTrap trap;
  if (!receiver.Receive(&trap)) return 1;
  PrintTrap(trap);
  return trap.bindings.size() == 3 ? 0 : 1;
}

int RunTrap2Demo() {
  DemoTrapReceiver receiver;
  if (!receiver.Ready()) {
    std::printf("receiver: no UDP socket on 127.0.0.1\n");
    return 1;
  }
  int rc = SendSNMPTrapEx("127.0.0.1", 5, "public", "Hello from the ORVNotify demo\nsecond line");
  std::printf("SendSNMPTrapEx: %d %s\n", rc, ORVNotifyResultText(rc));
  if (rc != ORV_OK) return 1;
  demo::DecodedTrap trap;
  if (!receiver.Receive(&trap)) return 1;
  PrintTrap(trap);
  return trap.bindings.size() == 4 ? 0 : 1;
}

// The demo's own engine ID and a registry of its own for the engine's boots.
int RunTrap3Demo() {
  DemoTrapReceiver receiver;
  demo::TemporaryRegistry registry;
  demo::ScopedEnv engine("ORVNOTIFY_SNMP_ENGINE_ID");
  engine.Set("8000172b05de30de30de30de30");
  if (!receiver.Ready() || !registry.Ready()) {
    std::printf("receiver: no UDP socket on 127.0.0.1 or no temporary directory\n");
    return 1;
  }
  const ORV_SnmpUser user{"demo", ORV_SNMP_AUTH_SHA256, "demo-auth-passphrase", ORV_SNMP_PRIV_NONE, nullptr};
  int rc = SendSNMPTrapV3("127.0.0.1", &user, nullptr, "141.0.3", "Hello from the ORVNotify demo\nover SNMPv3");
  std::printf("SendSNMPTrapV3: %d %s\n", rc, ORVNotifyResultText(rc));
  if (rc != ORV_OK) return 1;
  demo::DecodedTrap trap;
  if (!receiver.Receive(&trap)) return 1;
  PrintTrap(trap);
  return trap.bindings.size() == 4 && trap.user == "demo" ? 0 : 1;
}

int RunInformDemo() {
  DemoTrapReceiver receiver;
  if (!receiver.Ready()) {
    std::printf("receiver: no UDP socket on 127.0.0.1\n");
    return 1;
  }
  demo::DecodedTrap trap;
  bool received = false;
  std::thread listener([&] { received = receiver.Receive(&trap); });
  int rc = SendSNMPInform("127.0.0.1", "public", nullptr, "141.0.4", "Hello from the ORVNotify demo, acknowledged", 1,
                          3000);
  listener.join();
  std::printf("SendSNMPInform: %d %s\n", rc, ORVNotifyResultText(rc));
  if (!received) return 1;
  PrintTrap(trap);
  return rc == ORV_OK && trap.bindings.size() == 3 ? 0 : 1;
}

const demo::DemoRegistration kDemo({"trap", RunTrapDemo});
const demo::DemoRegistration kDemo3({"trap3", RunTrap3Demo});
const demo::DemoRegistration kDemoInform({"inform", RunInformDemo});
const demo::DemoRegistration kDemo2({"trap2", RunTrap2Demo});

}  // namespace
