// Traps per second for one sender, every sender aiming at the same UDP sink on 127.0.0.1
// (ORVNOTIFY_SNMP_TRAP_PORT points the library at it):
//   v1:  CSNMPTrap::SendTrap, the net-snmp library (a v1 trap PDU through one session),
//        and a bare sendto loop with the same bytes;
//   v1, one object per call: SendSNMPTrap (a CSNMPTrap per call), net-snmp opening a
//        session per trap, and a bare socket+sendto+close loop with the same bytes;
//   v2c: SendSNMPTrapEx (a session per call), net-snmp opening a session per trap as
//        well, and net-snmp reusing one session.
// The ratios are printed after the runs.
// link: -lnetsnmp
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SNMPTrapImpl.hpp"
#include "LoopbackSocket.hpp"
#include "NetSnmpAnchor.hpp"
#include "RatioReporter.hpp"

namespace {

const char kText[] = "benchmark trap: disk /var at 91% on host db-7";

// A bound UDP socket that nobody reads: datagrams are accepted, then dropped when full.
struct Sink {
  Sink() {
    fd = BindLoopback(SOCK_DGRAM, &port);
    ::setenv("ORVNOTIFY_SNMP_TRAP_PORT", std::to_string(port).c_str(), 1);
  }
  ~Sink() { ::close(fd); }
  int fd;
  unsigned short port;
};

Sink& TheSink() {
  static Sink sink;
  return sink;
}

void BM_ORVNotify_SendTrap(benchmark::State& state) {
  TheSink();
  CSNMPTrap trap;
  for (auto _ : state) {
    if (trap.SendTrap("127.0.0.1", 1, "public", kText) != 0) {
      state.SkipWithError("SendTrap failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ORVNotify_SendTrap);

netsnmp_session* OpenNetSnmp(long version) {
  static std::string peer = "udp:127.0.0.1:" + std::to_string(TheSink().port);
  return NetSnmpCommunitySession(peer, version);
}

bool SendNetSnmpV1Trap(netsnmp_session* session) {
  static const oid kEnterprise[] = {1, 3, 6, 1, 4, 1, 5931, 141};
  const size_t kEnterpriseLength = sizeof kEnterprise / sizeof kEnterprise[0];
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_TRAP);
  pdu->enterprise = static_cast<oid*>(malloc(sizeof kEnterprise));
  std::memcpy(pdu->enterprise, kEnterprise, sizeof kEnterprise);
  pdu->enterprise_length = kEnterpriseLength;
  in_addr_t agent = htonl(INADDR_LOOPBACK);
  std::memcpy(pdu->agent_addr, &agent, 4);
  pdu->trap_type = SNMP_TRAP_ENTERPRISESPECIFIC;
  pdu->specific_type = 1;
  pdu->time = get_uptime();
  snmp_pdu_add_variable(pdu, kEnterprise, kEnterpriseLength, ASN_OCTET_STR, kText, sizeof kText - 1);
  if (snmp_send(session, pdu) == 0) {
    snmp_free_pdu(pdu);
    return false;
  }
  return true;
}

void BM_NetSnmp_V1Trap(benchmark::State& state) {
  InitNetSnmp();
  netsnmp_session* session = OpenNetSnmp(SNMP_VERSION_1);
  if (session == nullptr) {
    state.SkipWithError("snmp_open failed");
    return;
  }
  for (auto _ : state) {
    if (!SendNetSnmpV1Trap(session)) {
      state.SkipWithError("snmp_send failed");
      break;
    }
  }
  snmp_close(session);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NetSnmp_V1Trap);

// The bytes CSNMPTrap sends for kText, and the sink's address, for the bare loops.
std::vector<uint8_t> TrapBytes() {
  CSNMPTrapImpl trap;
  trap.SetConfig(1, "public");
  trap.InsertOneSentence(kText);
  std::vector<uint8_t> bytes(trap.EncodedSize());
  trap.Encode(bytes.data(), bytes.size());
  return bytes;
}

sockaddr_in SinkAddress() {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(TheSink().port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return to;
}

void BM_BareSendto(benchmark::State& state) {
  const std::vector<uint8_t> bytes = TrapBytes();
  const sockaddr_in to = SinkAddress();
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  for (auto _ : state) {
    if (::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
      state.SkipWithError("sendto failed");
      break;
    }
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSendto);

void BM_ORVNotify_SendSNMPTrapPerCall(benchmark::State& state) {
  TheSink();
  for (auto _ : state) {
    if (SendSNMPTrap("127.0.0.1", 1, "public", kText, static_cast<const char*>(nullptr)) != 0) {
      state.SkipWithError("SendSNMPTrap failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ORVNotify_SendSNMPTrapPerCall);

// The v2c trap of SendSNMPTrapEx number 5: sysUpTime.0, snmpTrapOID.0, one text binding.
bool SendNetSnmpV2Trap(netsnmp_session* session) {
  return NetSnmpSend(session, NetSnmpNotification(SNMP_MSG_TRAP2, kText));
}

// net-snmp as a host would use it for one trap per call: open, send, close.
void NetSnmpSessionPerTrap(benchmark::State& state, long version, bool (*send)(netsnmp_session*)) {
  NetSnmpSessionPerCall(state, [version] { return OpenNetSnmp(version); }, send);
}

void BM_NetSnmp_V1TrapSessionPerTrap(benchmark::State& state) {
  NetSnmpSessionPerTrap(state, SNMP_VERSION_1, SendNetSnmpV1Trap);
}
BENCHMARK(BM_NetSnmp_V1TrapSessionPerTrap);

// What one trap per call costs at the least: a socket, one datagram, the close.
void BM_BareSocketSendtoClose(benchmark::State& state) {
  const std::vector<uint8_t> bytes = TrapBytes();
  const sockaddr_in to = SinkAddress();
  for (auto _ : state) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ssize_t sent = ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(fd);
    if (sent < 0) {
      state.SkipWithError("sendto failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSocketSendtoClose);

void BM_ORVNotify_SendSNMPTrapEx(benchmark::State& state) {
  TheSink();
  for (auto _ : state) {
    if (SendSNMPTrapEx("127.0.0.1", 5, "public", kText) != 0) {
      state.SkipWithError("SendSNMPTrapEx failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ORVNotify_SendSNMPTrapEx);

void BM_NetSnmp_V2cTrapSessionPerTrap(benchmark::State& state) {
  NetSnmpSessionPerTrap(state, SNMP_VERSION_2c, SendNetSnmpV2Trap);
}
BENCHMARK(BM_NetSnmp_V2cTrapSessionPerTrap);

void BM_NetSnmp_V2cTrapOneSession(benchmark::State& state) {
  NetSnmpOneSession(state, [] { return OpenNetSnmp(SNMP_VERSION_2c); }, SendNetSnmpV2Trap);
}
BENCHMARK(BM_NetSnmp_V2cTrapOneSession);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("MIBS", "", 1);  // net-snmp: numeric OIDs only, no MIB files to parse
  InitializeWithRepetitions(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintRatio(reporter, "BM_ORVNotify_SendTrap", "BM_NetSnmp_V1Trap",
             "v1: ORVNotify / net-snmp (higher is better)");
  PrintRatio(reporter, "BM_ORVNotify_SendTrap", "BM_BareSendto", "v1: ORVNotify / bare sendto (goal 0.9)");
  PrintRatio(reporter, "BM_ORVNotify_SendSNMPTrapPerCall", "BM_NetSnmp_V1TrapSessionPerTrap",
             "v1 per call: SendSNMPTrap / net-snmp, session per trap (goal 1.5)");
  PrintRatio(reporter, "BM_ORVNotify_SendSNMPTrapPerCall", "BM_BareSocketSendtoClose",
             "v1 per call: SendSNMPTrap / socket+sendto+close (goal 0.9)");
  PrintRatio(reporter, "BM_ORVNotify_SendSNMPTrapEx", "BM_NetSnmp_V2cTrapSessionPerTrap",
             "v2c: ORVNotify / net-snmp, session per trap");
  PrintRatio(reporter, "BM_ORVNotify_SendSNMPTrapEx", "BM_NetSnmp_V2cTrapOneSession",
             "v2c: ORVNotify / net-snmp, one session");
  benchmark::Shutdown();
  return 0;
}
