// SNMPv3 traps and informs per second, with net-snmp in the same run as the anchor:
//   traps (authPriv, SHA and AES-128) to a UDP sink that nobody reads: SendSNMPTrapV3
//     against net-snmp opening a v3 session per trap, as a host program would for one
//     trap per call (and net-snmp reusing one session, for scale);
//   informs to a private snmptrapd that acknowledges them: SendSNMPInform and
//     SendSNMPInformV3 (authPriv) against net-snmp's inform over one session each.
// The ratios are printed after the runs.
// link: -lnetsnmp
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "NetSnmpAnchor.hpp"
#include "LoopbackSocket.hpp"
#include "RatioReporter.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace {

const char kText[] = "benchmark trap: disk /var at 91% on host db-7";
const char kAuthPass[] = "authpassword1";
const char kPrivPass[] = "privpassword1";
// 26 hex digits, so 13 bytes: the size of g_engine, which main fills from this string. Change one
// and the other must follow.
const char kEngineHex[] = "8000172b05b0b1b2b3b4b5b6b7";
// The same name, protocols and passwords appear in Trapd's createUser line and in OpenNetSnmpV3;
// if they drift apart, the daemon rejects the v3 informs.
const ORV_SnmpUser kUser{"bench", ORV_SNMP_AUTH_SHA, kAuthPass, ORV_SNMP_PRIV_AES128, kPrivPass};

// The kernel picks the port. With keepFd the socket stays open and the caller owns it; without it
// the socket is closed at once, so that another process can bind the number.
unsigned short FreeUdpPort(int* keepFd = nullptr) {
  unsigned short port = 0;
  int fd = BindLoopback(SOCK_DGRAM, &port);
  if (keepFd != nullptr)
    *keepFd = fd;
  else
    ::close(fd);
  return port;
}

// A bound UDP socket that nobody reads: datagrams are accepted, then dropped when full.
struct Sink {
  Sink() : port(FreeUdpPort(&fd)) {}
  ~Sink() { ::close(fd); }
  // Must stay declared before port: members are initialized in this order, so -1 is set first and
  // FreeUdpPort(&fd) then overwrites it. The other way round, -1 would replace the open
  // descriptor.
  int fd = -1;
  unsigned short port;
};

Sink& TheSink() {
  static Sink sink;
  return sink;
}

// snmptrapd on 127.0.0.1 with the bench user localized to its own engine, for informs.
struct Trapd {
  Trapd() {
    char pattern[] = "/tmp/orvnotify-bench-XXXXXX";
    // mkdtemp replaces the X's in pattern itself, hence the writable array.
    dir = ::mkdtemp(pattern);
    port = FreeUdpPort();
    std::string conf = dir + "/snmptrapd.conf";
    FILE* f = std::fopen(conf.c_str(), "w");
    std::fprintf(f, "createUser bench SHA %s AES %s\nauthUser log bench\nauthCommunity log public\n"
                    "doNotRetainNotificationLogs yes\n", kAuthPass, kPrivPass);
    // Closing before the fork puts the whole configuration on disk before the daemon reads it, and
    // leaves no buffered text to be duplicated in the child.
    std::fclose(f);
    pid = ::fork();
    if (pid == 0) {
      // putenv keeps the pointer instead of copying, so this string has to live until the exec; it
      // does, as the child never leaves this block. The daemon's persistent state thus lands in
      // the directory that the destructor removes.
      std::string persist = "SNMP_PERSISTENT_DIR=" + dir;
      ::putenv(&persist[0]);
      std::string listen = "udp:127.0.0.1:" + std::to_string(port);
      ::execlp("snmptrapd", "snmptrapd", "-f", "-C", "-c", conf.c_str(), "-m", "", "-n", "-Lf", "/dev/null",
               listen.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    destination = "127.0.0.1:" + std::to_string(port);
    // Ready once it acknowledges (bounded: 10 s).
    for (int i = 0; i < 50 && !ready; ++i)
      ready = SendSNMPInform(destination.c_str(), "public", nullptr, "141.0.1", "probe", 0, 200) == 0;
  }
  ~Trapd() {
    // The guard matters after a failed fork: kill with pid -1 would signal every process this user
    // may signal. Waiting for the exit before removing the directory keeps the daemon from writing
    // into it meanwhile.
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    std::string remove = "rm -rf '" + dir + "'";
    if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
  }
  std::string dir, destination;
  unsigned short port = 0;
  pid_t pid = -1;
  // Stays false when none of the 50 probes of 200 ms is acknowledged, for example because
  // snmptrapd is not installed. The inform benchmarks check it and skip with an error.
  bool ready = false;
};

// Started by the first inform benchmark that runs, so a run filtered to traps starts no daemon;
// the static's destructor stops it at program exit.
Trapd& TheTrapd() {
  static Trapd trapd;
  return trapd;
}

u_char g_engine[13];

// A v3 authPriv (SHA, AES) session to peer; for traps the engine is our own (no probe).
netsnmp_session* OpenNetSnmpV3(const std::string& peer, bool trap) {
  netsnmp_session s;
  snmp_sess_init(&s);
  s.peername = const_cast<char*>(peer.c_str());
  s.version = SNMP_VERSION_3;
  s.securityName = const_cast<char*>("bench");
  // The length of "bench", without the terminator.
  s.securityNameLen = 5;
  s.securityLevel = SNMP_SEC_LEVEL_AUTHPRIV;
  s.securityAuthProto = usmHMACSHA1AuthProtocol;
  s.securityAuthProtoLen = USM_AUTH_PROTO_SHA_LEN;
  // In and out: the key buffer's capacity going in, the length of the derived key coming out. The
  // privacy key below works the same way.
  s.securityAuthKeyLen = USM_AUTH_KU_LEN;
  if (generate_Ku(s.securityAuthProto, s.securityAuthProtoLen, reinterpret_cast<const u_char*>(kAuthPass),
                  std::strlen(kAuthPass), s.securityAuthKey, &s.securityAuthKeyLen) != SNMPERR_SUCCESS)
    return nullptr;
  s.securityPrivProto = usmAESPrivProtocol;
  s.securityPrivProtoLen = USM_PRIV_PROTO_AES_LEN;
  s.securityPrivKeyLen = USM_PRIV_KU_LEN;
  // The privacy key is also derived with the authentication hash; USM defines it so, and AES takes
  // its 128 bits from the front of the result.
  if (generate_Ku(s.securityAuthProto, s.securityAuthProtoLen, reinterpret_cast<const u_char*>(kPrivPass),
                  std::strlen(kPrivPass), s.securityPrivKey, &s.securityPrivKeyLen) != SNMPERR_SUCCESS)
    return nullptr;
  // In SNMPv3 the sender of a trap is the authoritative engine, so its ID is set here, and probing
  // a sink that never answers would only time out. For an inform the receiver is authoritative,
  // and snmp_open discovers its engine ID by a probe.
  if (trap) {
    s.securityEngineID = g_engine;
    s.securityEngineIDLen = sizeof g_engine;
    s.contextEngineID = g_engine;
    s.contextEngineIDLen = sizeof g_engine;
    s.flags |= SNMP_FLAGS_DONT_PROBE;
  }
  // snmp_open copies the session, so the local struct and the caller's peer string need not
  // outlive this call.
  return snmp_open(&s);
}


bool SendNetSnmpTrap(netsnmp_session* session) { return NetSnmpSend(session, NetSnmpNotification(SNMP_MSG_TRAP2, kText)); }

// Blocks until the acknowledgement or a timeout. The library takes over the request PDU; the
// response belongs to the caller and is freed here.
bool SendNetSnmpInform(netsnmp_session* session) {
  netsnmp_pdu* response = nullptr;
  int status = snmp_synch_response(session, NetSnmpNotification(SNMP_MSG_INFORM, kText), &response);
  if (response != nullptr) snmp_free_pdu(response);
  return status == STAT_SUCCESS;
}

std::string SinkPeer() { return "udp:127.0.0.1:" + std::to_string(TheSink().port); }

void BM_ORVNotify_TrapV3AuthPriv(benchmark::State& state) {
  std::string to = "127.0.0.1:" + std::to_string(TheSink().port);
  for (auto _ : state) {
    if (SendSNMPTrapV3(to.c_str(), &kUser, nullptr, "141.0.5", kText) != 0) {
      state.SkipWithError("SendSNMPTrapV3 failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ORVNotify_TrapV3AuthPriv);

// Each open runs generate_Ku twice, and each run hashes a megabyte of repeated password, so key
// derivation weighs heavily here. With one session that cost is paid once.
void BM_NetSnmp_TrapV3SessionPerTrap(benchmark::State& state) {
  NetSnmpSessionPerCall(state, [] { return OpenNetSnmpV3(SinkPeer(), true); }, SendNetSnmpTrap);
}
BENCHMARK(BM_NetSnmp_TrapV3SessionPerTrap);

void BM_NetSnmp_TrapV3OneSession(benchmark::State& state) {
  NetSnmpOneSession(state, [] { return OpenNetSnmpV3(SinkPeer(), true); }, SendNetSnmpTrap);
}
BENCHMARK(BM_NetSnmp_TrapV3OneSession);

void BM_ORVNotify_InformV2c(benchmark::State& state) {
  Trapd& trapd = TheTrapd();
  for (auto _ : state) {
    if (!trapd.ready || SendSNMPInform(trapd.destination.c_str(), "public", nullptr, "141.0.5", kText, 2, 1000) != 0) {
      state.SkipWithError("SendSNMPInform failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
// Wall-clock time, because an inform mostly waits for the daemon's reply and CPU time would leave
// that wait out.
BENCHMARK(BM_ORVNotify_InformV2c)->UseRealTime();

void BM_NetSnmp_InformV2c(benchmark::State& state) {
  Trapd& trapd = TheTrapd();
  if (!trapd.ready) return state.SkipWithError("snmptrapd did not start");
  NetSnmpOneSession(state, [&] { return NetSnmpCommunitySession("udp:" + trapd.destination, SNMP_VERSION_2c); }, SendNetSnmpInform);
}
BENCHMARK(BM_NetSnmp_InformV2c)->UseRealTime();

void BM_ORVNotify_InformV3AuthPriv(benchmark::State& state) {
  Trapd& trapd = TheTrapd();
  for (auto _ : state) {
    if (!trapd.ready || SendSNMPInformV3(trapd.destination.c_str(), &kUser, nullptr, "141.0.5", kText, 2, 1000) != 0) {
      state.SkipWithError("SendSNMPInformV3 failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ORVNotify_InformV3AuthPriv)->UseRealTime();

void BM_NetSnmp_InformV3AuthPriv(benchmark::State& state) {
  Trapd& trapd = TheTrapd();
  if (!trapd.ready) return state.SkipWithError("snmptrapd did not start");
  NetSnmpOneSession(state, [&] { return OpenNetSnmpV3("udp:" + trapd.destination, false); }, SendNetSnmpInform);
}
BENCHMARK(BM_NetSnmp_InformV3AuthPriv)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::setenv("MIBS", "", 1);  // net-snmp: numeric OIDs only, no MIB files to parse
  ::setenv("ORVNOTIFY_SNMP_ENGINE_ID", kEngineHex, 1);
  // Two digits make one byte: i = 2 reads "17" at offset 4 and stores 0x17. This has to precede
  // the benchmarks, so that net-snmp's traps carry the same engine ID the library gets through the
  // environment.
  for (size_t i = 0; i < sizeof g_engine; ++i) {
    unsigned v = 0;
    std::sscanf(kEngineHex + 2 * i, "%2x", &v);
    g_engine[i] = static_cast<u_char>(v);
  }
  InitializeWithRepetitions(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintRatio(reporter, "BM_ORVNotify_TrapV3AuthPriv", "BM_NetSnmp_TrapV3SessionPerTrap",
             "v3 authPriv trap: ORVNotify / net-snmp, session per trap (goal 1.5)");
  PrintRatio(reporter, "BM_ORVNotify_TrapV3AuthPriv", "BM_NetSnmp_TrapV3OneSession",
             "v3 authPriv trap: ORVNotify / net-snmp, one session");
  PrintRatio(reporter, "BM_ORVNotify_InformV2c", "BM_NetSnmp_InformV2c",
             "v2c inform to snmptrapd: ORVNotify / net-snmp (goal 1.0)", "informs/s");
  PrintRatio(reporter, "BM_ORVNotify_InformV3AuthPriv", "BM_NetSnmp_InformV3AuthPriv",
             "v3 authPriv inform to snmptrapd: ORVNotify / net-snmp (goal 1.0)", "informs/s");
  benchmark::Shutdown();
  return 0;
}
