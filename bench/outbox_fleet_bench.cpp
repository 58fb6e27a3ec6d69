// The outbox at fleet scale, measured side by side in one run against one SMTP sink on
// loopback (a thread per connection): 5,000 mails (1 KiB, each to its own recipient, so 5,000 destinations)
//   direct   SendEMail one after the other, one connection each (the anchor);
//   submit   one ORVOutboxSubmitBatch of all 5,000 (checked, then one transaction);
//   drain    ORVOutboxRun --once with 8 workers until nothing is due;
// on SQLite (a file in /tmp) and PostgreSQL (a private cluster from
// tests/peers/postgresql.sh; left out when it does not start). Prints each time, its
// ratio to the direct time (direct / ours: 1 is as fast as direct) and the sink's
// connections. The goals: submit ratio at least 0.3, drain at least 0.5, connections at
// most 5000 / 50.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SmtpSink.hpp"
#include "orvnotify/orvnotify.h"

namespace {

const int kMails = 5000;

double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    ::pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

struct Figures {
  double submit = 0, drain = 0;
  long connections = 0, delivered = 0;
  bool ok = false;
};

Figures Measure(const std::string& store, const std::vector<std::string>& payloads, SinkServer& sink) {
  Figures f;
  std::vector<ORV_OutboxRequest> requests;
  requests.reserve(payloads.size());
  for (const std::string& p : payloads) requests.push_back({"mail", p.c_str(), nullptr});
  std::vector<long long> ids(payloads.size());
  char error[256] = "";
  auto start = std::chrono::steady_clock::now();
  int rc = ORVOutboxSubmitBatch(store.c_str(), requests.data(), static_cast<unsigned>(requests.size()), ids.data(),
                                nullptr, error, sizeof error);
  f.submit = Seconds(start);
  if (rc != 0) {
    std::printf("  submit failed: %d %s\n", rc, error);
    return f;
  }
  const long connections = sink.Connections(), messages = sink.Messages();
  ORV_OutboxRunOptions options{};
  options.concurrency = std::getenv("ORV_BENCH_CONCURRENCY") ? std::atoi(std::getenv("ORV_BENCH_CONCURRENCY")) : 8;
  options.once = 1;
  long long attempts = 0;
  start = std::chrono::steady_clock::now();
  rc = ORVOutboxRun(store.c_str(), &options, &attempts);
  f.drain = Seconds(start);
  f.connections = sink.Connections() - connections;
  f.delivered = sink.Messages() - messages;
  f.ok = rc == 0 && f.delivered == kMails;
  // What the workers' attempts themselves took, from the store's own counts.
  ORV_OutboxStats stats{};
  ORVOutboxGetStats(store.c_str(), &stats, [](void* context, const ORV_OutboxDeliveryStats* row) {
    long long n = 0;
    for (long long c : row->count) n += c;
    if (n > 0) std::printf("  (%s %s: %lld attempts, %.3f ms each)\n", row->channel, row->result, n,
                           static_cast<double>(row->sumUs) / 1000.0 / static_cast<double>(n));
    *static_cast<int*>(context) += 1;
    return 0;
  }, &rc);
  if (!f.ok) std::printf("  drain: %d %s, %lld attempts, %ld delivered\n", rc, ORVNotifyResultText(rc), attempts, f.delivered);
  return f;
}

}  // namespace

int main() {
  // A thread per connection, as a real server takes several clients at once.
  SinkServer sink(true);
  std::string text(1024, 'x');
  for (size_t i = 72; i + 1 < text.size(); i += 74) text[i] = '\r', text[i + 1] = '\n';
  std::vector<std::string> payloads;
  for (int i = 0; i < kMails; ++i)
    payloads.push_back(std::string(R"({"server":"127.0.0.1","port":)") + std::to_string(sink.Port()) +
                       R"(,"from":"bench@orv.test","to":"r)" + std::to_string(i) +
                       R"(@orv.test","subject":"benchmark","body":")" + std::string(1024, 'x') + "\"}");

  auto start = std::chrono::steady_clock::now();
  const long before = sink.Connections();
  for (int i = 0; i < kMails; ++i) {
    const std::string to = "r" + std::to_string(i) + "@orv.test";
    const int rc = SendEMail("127.0.0.1", sink.Port(), "benchmark", "bench@orv.test", to.c_str(), text.c_str(), nullptr,
                             "us-ascii", nullptr, 0);
    if (rc != 0) return std::printf("direct SendEMail failed: %s\n", ORVNotifyResultText(rc)), 1;
  }
  const double direct = Seconds(start);
  const long directConnections = sink.Connections() - before;

  const std::string dir = "/tmp/orv-outbox-fleet-bench-" + std::to_string(::getpid());
  Shell("mkdir -p " + dir);
  std::vector<std::pair<std::string, std::string>> stores = {{"sqlite", dir + "/outbox.db"}};
  const std::string peers = std::string(ORV_SOURCE_DIR) + "/tests/peers/postgresql.sh";
  // ORV_BENCH_SQLITE_ONLY=1 leaves PostgreSQL out (a quicker look at one backend).
  const bool postgres = std::getenv("ORV_BENCH_SQLITE_ONLY") == nullptr && Shell("bash " + peers + " start " + dir + "/pg >/dev/null 2>&1 && echo up") == "up";
  if (postgres) stores.emplace_back("postgresql", Shell("cat " + dir + "/pg/uri"));

  std::printf("%d mails of 1 KiB to an SMTP sink on loopback, each to its own recipient\n", kMails);
  std::printf("  direct       %7.3f s  %6.0f mails/s  %ld connections (the anchor)\n", direct, kMails / direct,
              directConnections);
  for (const auto& store : stores) {
    const Figures f = Measure(store.second, payloads, sink);
    if (!f.ok) {
      std::printf("  %-10s   not measured\n", store.first.c_str());
      continue;
    }
    std::printf("  %-10s   submit %7.3f s  ratio %.3f (goal >= 0.3)   drain %7.3f s  ratio %.3f (goal >= 0.5)   "
                "%ld connections (goal <= %d)\n",
                store.first.c_str(), f.submit, direct / f.submit, f.drain, direct / f.drain, f.connections,
                kMails / 50);
  }
  if (postgres) Shell("bash " + peers + " stop " + dir + "/pg >/dev/null 2>&1");
  Shell("rm -rf " + dir);
  return 0;
}
