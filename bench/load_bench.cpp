// What loading costs: a bare host program (load_host, which links only the C library)
// dlopens liborvnotify, libcurl or libnetsnmp, makes its first call and reports the
// shared objects that dlopen mapped, the time of dlopen and of that call, and its peak
// RSS. Every library runs in the same run, five fresh processes each, against the same
// receivers (an SMTP sink and a UDP sink on loopback); medians are compared. Then
// valgrind runs three dlopen/send/dlclose cycles of liborvnotify without a suppression
// file. Prints the ratios at the end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "SmtpSink.hpp"

extern char** environ;

namespace {

constexpr int kRuns = 5;

struct Load {
  int objects = 0;
  double dlopenUs = 0, firstCallUs = 0;
  long peakKiB = 0;
  bool ok = false;
};

// Runs argv with stdout (or stderr) into a string; the exit status in *status.
std::string Run(const std::vector<std::string>& argv, bool stderrToo, int* status) {
  int fds[2];
  if (::pipe(fds) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (stderrToo) posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  *status = -1;
  if (spawned == 0) ::waitpid(pid, status, 0);
  return out;
}

Load OneLoad(const std::string& mode, const std::string& library, unsigned short port) {
  int status = 0;
  const std::string out = Run({ORV_LOAD_HOST, mode, library, std::to_string(port)}, false, &status);
  Load load;
  load.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
            std::sscanf(out.c_str(), "objects=%d dlopen_us=%lf first_call_us=%lf peak_rss_kib=%ld", &load.objects,
                        &load.dlopenUs, &load.firstCallUs, &load.peakKiB) == 4;
  if (!load.ok) std::fprintf(stderr, "load_host %s failed: %s\n", mode.c_str(), out.c_str());
  return load;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The medians of kRuns fresh processes.
Load Measure(const std::string& mode, const std::string& library, unsigned short port) {
  std::vector<double> dlopenUs, firstCallUs;
  std::vector<long> peak;
  Load result;
  for (int i = 0; i < kRuns; ++i) {
    Load one = OneLoad(mode, library, port);
    if (!one.ok) return one;
    result.objects = one.objects;
    dlopenUs.push_back(one.dlopenUs);
    firstCallUs.push_back(one.firstCallUs);
    peak.push_back(one.peakKiB);
  }
  result.dlopenUs = Median(dlopenUs);
  result.firstCallUs = Median(firstCallUs);
  result.peakKiB = Median(peak);
  result.ok = true;
  return result;
}

void PrintLoad(const char* name, const Load& l) {
  std::printf("  %-13s %3d objects  dlopen %7.2f ms  first call %7.2f ms  total %7.2f ms  peak RSS %6.1f MiB\n", name,
              l.objects, l.dlopenUs / 1000, l.firstCallUs / 1000, (l.dlopenUs + l.firstCallUs) / 1000,
              l.peakKiB / 1024.0);
}

// A bound UDP socket that nobody reads: the trap receiver.
unsigned short UdpSink(int* fd) {
  unsigned short port = 0;
  *fd = BindLoopback(SOCK_DGRAM, &port);
  return port;
}

}  // namespace

int main() {
  SinkServer smtp;
  int udp = -1;
  const unsigned short trapPort = UdpSink(&udp);
  ::setenv("ORVNOTIFY_SNMP_TRAP_PORT", std::to_string(trapPort).c_str(), 1);
  ::setenv("MIBS", "", 1);  // net-snmp: no MIB files to parse

  const Load orvMail = Measure("orvnotify-mail", ORV_LIBRARY_PATH, smtp.Port());
  const Load curlMail = Measure("curl-mail", "libcurl.so.4", smtp.Port());
  const Load orvTrap = Measure("orvnotify-trap", ORV_LIBRARY_PATH, trapPort);
  const Load snmpTrap = Measure("netsnmp-trap", "libnetsnmp.so.40", trapPort);

  std::printf("one 1 KiB mail (medians of %d fresh host processes):\n", kRuns);
  PrintLoad("liborvnotify", orvMail);
  PrintLoad("libcurl", curlMail);
  std::printf("one trap:\n");
  PrintLoad("liborvnotify", orvTrap);
  PrintLoad("libnetsnmp", snmpTrap);

  std::printf("\nratios (liborvnotify / anchor, same run):\n");
  if (orvMail.ok && curlMail.ok) {
    std::printf("  objects mapped by dlopen / libcurl          %5.2f  (%d vs %d)\n",
                static_cast<double>(orvMail.objects) / curlMail.objects, orvMail.objects, curlMail.objects);
    std::printf("  dlopen + first mail / libcurl               %5.2f  (goal at most 1)\n",
                (orvMail.dlopenUs + orvMail.firstCallUs) / (curlMail.dlopenUs + curlMail.firstCallUs));
    std::printf("  peak RSS of a one-mail host / libcurl       %5.2f  (%+.1f MiB; goal at most +2 MiB)\n",
                static_cast<double>(orvMail.peakKiB) / curlMail.peakKiB, (orvMail.peakKiB - curlMail.peakKiB) / 1024.0);
  }
  if (orvTrap.ok && snmpTrap.ok) {
    std::printf("  objects mapped by dlopen / libnetsnmp       %5.2f  (%d vs %d)\n",
                static_cast<double>(orvTrap.objects) / snmpTrap.objects, orvTrap.objects, snmpTrap.objects);
    std::printf("  dlopen + first trap / libnetsnmp            %5.2f\n",
                (orvTrap.dlopenUs + orvTrap.firstCallUs) / (snmpTrap.dlopenUs + snmpTrap.firstCallUs));
  }

  // Three dlopen/send/dlclose cycles under valgrind, no suppression file.
  int status = 0;
  const std::string report = Run({"valgrind", "--leak-check=full", "--error-exitcode=3", ORV_LOAD_HOST,
                                  "orvnotify-cycles", ORV_LIBRARY_PATH, std::to_string(smtp.Port()), "3"},
                                 true, &status);
  std::smatch lost, errors;
  if (std::regex_search(report, errors, std::regex("ERROR SUMMARY: ([0-9,]+) errors"))) {
    const bool found = std::regex_search(report, lost, std::regex("definitely lost: ([0-9,]+) bytes"));
    std::printf("\nvalgrind, 3 dlopen/send/dlclose cycles: %s errors, %s bytes definitely lost (goal 0 and 0)\n",
                errors[1].str().c_str(), found ? lost[1].str().c_str() : "0");
  } else {
    std::printf("\nvalgrind did not run (install valgrind): %s\n", report.substr(0, 200).c_str());
  }
  ::close(udp);
  return 0;
}
