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

namespace {

const char kText[] = "benchmark trap: disk /var at 91% on host db-7";

// A bound UDP socket that nobody reads: datagrams are accepted, then dropped when full.
struct Sink {
  Sink() {
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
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

void InitNetSnmp() {
  static bool initialised = false;
  if (!initialised) {
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    init_snmp("orvnotify-bench");
    initialised = true;
  }
}

netsnmp_session* OpenNetSnmp(long version) {
  static std::string peer = "udp:127.0.0.1:" + std::to_string(TheSink().port);
  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.peername = const_cast<char*>(peer.c_str());
  settings.version = version;
  settings.community = reinterpret_cast<u_char*>(const_cast<char*>("public"));
  settings.community_len = 6;
  return snmp_open(&settings);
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
  static const oid kUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
  static const oid kTrapOidName[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
  static const oid kTrapOid[] = {1, 3, 6, 1, 4, 1, 5931, 141, 0, 5};
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_TRAP2);
  u_long ticks = get_uptime();
  snmp_pdu_add_variable(pdu, kUpTime, OID_LENGTH(kUpTime), ASN_TIMETICKS, &ticks, sizeof ticks);
  snmp_pdu_add_variable(pdu, kTrapOidName, OID_LENGTH(kTrapOidName), ASN_OBJECT_ID, kTrapOid,
                        sizeof kTrapOid);
  snmp_pdu_add_variable(pdu, kTrapOid, OID_LENGTH(kTrapOid), ASN_OCTET_STR, kText, sizeof kText - 1);
  if (snmp_send(session, pdu) == 0) {
    snmp_free_pdu(pdu);
    return false;
  }
  return true;
}

// net-snmp as a host would use it for one trap per call: open, send, close.
void NetSnmpSessionPerTrap(benchmark::State& state, long version, bool (*send)(netsnmp_session*)) {
  InitNetSnmp();
  for (auto _ : state) {
    netsnmp_session* session = OpenNetSnmp(version);
    bool sent = session != nullptr && send(session);
    if (session) snmp_close(session);
    if (!sent) {
      state.SkipWithError("net-snmp trap failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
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
  InitNetSnmp();
  netsnmp_session* session = OpenNetSnmp(SNMP_VERSION_2c);
  for (auto _ : state) {
    if (session == nullptr || !SendNetSnmpV2Trap(session)) {
      state.SkipWithError("net-snmp v2c trap failed");
      break;
    }
  }
  if (session) snmp_close(session);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NetSnmp_V2cTrapOneSession);

// Collects items per second by benchmark name while printing as usual: the median of
// the repetitions, or the single run's rate when there was one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto it = r.counters.find("items_per_second");
      if (it == r.counters.end()) continue;
      const std::string name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") medians[name] = it->second.value;
      if (r.run_type == Run::RT_Iteration) rates[name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Rate(const std::string& name) const {
    auto m = medians.find(name);
    if (m != medians.end()) return m->second;
    auto r = rates.find(name);
    return r == rates.end() ? 0 : r->second;
  }
  std::map<std::string, double> rates, medians;
};

void PrintRatio(const RatioReporter& r, const char* ours, const char* theirs, const char* what) {
  const double a = r.Rate(ours), b = r.Rate(theirs);
  if (a <= 0 || b <= 0) return;
  std::printf("%-66s %6.2fx  (%.0f vs %.0f traps/s)\n", what, a / b, a, b);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("MIBS", "", 1);  // net-snmp: numeric OIDs only, no MIB files to parse
  // Five repetitions unless told otherwise: the ratios compare medians, which a busy
  // machine disturbs less than single runs.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  bool given = false;
  for (int i = 1; i < argc; ++i) given |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  if (!given) args.push_back(&repetitions[0]);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintRatio(reporter, "BM_ORVNotify_SendTrap", "BM_NetSnmp_V1Trap",
             "v1: ORVNotify / net-snmp (higher is better)");
  PrintRatio(reporter, "BM_ORVNotify_SendTrap", "BM_BareSendto", "v1: ORVNotify / bare sendto");
  PrintRatio(reporter, "BM_ORVNotify_SendSNMPTrapPerCall", "BM_NetSnmp_V1TrapSessionPerTrap",
             "v1 per call: SendSNMPTrap / net-snmp, session per trap (goal 1.5)");
  PrintRatio(reporter, "BM_ORVNotify_SendSNMPTrapPerCall", "BM_BareSocketSendtoClose",
             "v1 per call: SendSNMPTrap / socket+sendto+close (goal 0.8)");
  PrintRatio(reporter, "BM_ORVNotify_SendSNMPTrapEx", "BM_NetSnmp_V2cTrapSessionPerTrap",
             "v2c: ORVNotify / net-snmp, session per trap");
  PrintRatio(reporter, "BM_ORVNotify_SendSNMPTrapEx", "BM_NetSnmp_V2cTrapOneSession",
             "v2c: ORVNotify / net-snmp, one session");
  benchmark::Shutdown();
  return 0;
}
