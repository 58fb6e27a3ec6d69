// Outbox benchmarks, with the direct SendEMail rate to the same SMTP sink as the anchor:
//  1. items submitted per second through ORVOutboxSubmit (each call opens the store and
//     writes the item to disk before it returns: one fsync or one commit per item);
//  2. items delivered per second by ORVOutboxRunOnce from a store holding 200 due mails
//     to the sink (lease, send, record: two transactions around each SMTP session);
// on SQLite (a file in /tmp) and on PostgreSQL (a private cluster started here with
// tests/peers/postgresql.sh; left out when it does not start). Prints the ratios to the
// direct rate at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "SmtpSink.hpp"
#include "orvnotify/orvnotify.h"

namespace {

SinkServer* g_server = nullptr;
std::string g_text;
std::string g_payload;
std::map<std::string, double> g_rates;
std::map<std::string, std::string> g_stores;  // "sqlite", "postgresql" -> location

void Rate(benchmark::State& state, double items) {
  state.counters["items/s"] = benchmark::Counter(items, benchmark::Counter::kIsRate);
}

void BM_DirectSendEMail(benchmark::State& state) {
  for (auto _ : state) {
    const int rc = SendEMail("127.0.0.1", g_server->Port(), "benchmark", "bench@orv.test", "sink@orv.test",
                             g_text.c_str(), nullptr, "us-ascii", nullptr, 0);
    if (rc != 0) {
      state.SkipWithError(ORVNotifyResultText(rc));
      break;
    }
  }
  Rate(state, static_cast<double>(state.iterations()));
}

void BM_Submit(benchmark::State& state, const char* backend) {
  const std::string& store = g_stores[backend];
  for (auto _ : state) {
    long long id = 0;
    char error[256] = "";
    const int rc = ORVOutboxSubmit(store.c_str(), "mail", g_payload.c_str(), &id, error, sizeof error);
    if (rc != 0) {
      state.SkipWithError(error);
      break;
    }
  }
  Rate(state, static_cast<double>(state.iterations()));
  ORVOutboxPurge(store.c_str(), "done", 0, nullptr);
}

void BM_Deliver(benchmark::State& state, const char* backend) {
  const std::string& store = g_stores[backend];
  const int kItems = 200;
  long long delivered = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kItems; ++i) ORVOutboxSubmit(store.c_str(), "mail", g_payload.c_str(), nullptr, nullptr, 0);
    state.ResumeTiming();
    int handled = 0;
    const int rc = ORVOutboxRunOnce(store.c_str(), 100000, nullptr, nullptr, &handled);
    if (rc != 0) {
      state.SkipWithError(ORVNotifyResultText(rc));
      break;
    }
    delivered += handled;
    state.PauseTiming();
    ORVOutboxPurge(store.c_str(), "done", 0, nullptr);
    state.ResumeTiming();
  }
  Rate(state, static_cast<double>(delivered));
}

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("items/s");
      if (it != run.counters.end() && !run.error_occurred) g_rates[run.run_name.function_name] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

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

}  // namespace

int main(int argc, char** argv) {
  SinkServer server;
  g_server = &server;
  g_text.assign(1024, 'x');
  for (size_t i = 72; i + 1 < g_text.size(); i += 74) g_text[i] = '\r', g_text[i + 1] = '\n';
  g_payload = std::string(R"({"server":"127.0.0.1","port":)") + std::to_string(server.Port()) +
              R"(,"from":"bench@orv.test","to":"sink@orv.test","subject":"benchmark","body":")" +
              std::string(1024, 'x') + "\"}";

  const std::string dir = "/tmp/orv-outbox-bench-" + std::to_string(::getpid());
  Shell("mkdir -p " + dir);
  g_stores["sqlite"] = dir + "/outbox.db";
  benchmark::RegisterBenchmark("BM_DirectSendEMail", BM_DirectSendEMail)->Iterations(500)->UseRealTime();
  benchmark::RegisterBenchmark("BM_Submit/sqlite", BM_Submit, "sqlite")->Iterations(500)->UseRealTime();
  benchmark::RegisterBenchmark("BM_Deliver/sqlite", BM_Deliver, "sqlite")->Iterations(3)->UseRealTime();

  const std::string peers = std::string(ORV_SOURCE_DIR) + "/tests/peers/postgresql.sh";
  const bool postgres = Shell("bash " + peers + " start " + dir + "/pg >/dev/null 2>&1 && echo up") == "up";
  if (postgres) {
    g_stores["postgresql"] = Shell("cat " + dir + "/pg/uri");
    benchmark::RegisterBenchmark("BM_Submit/postgresql", BM_Submit, "postgresql")->Iterations(500)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Deliver/postgresql", BM_Deliver, "postgresql")->Iterations(3)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (postgres) Shell("bash " + peers + " stop " + dir + "/pg >/dev/null 2>&1");
  Shell("rm -rf " + dir);

  const double direct = g_rates["BM_DirectSendEMail"];
  std::printf("\nitems/s (1 KiB mail to an SMTP sink on loopback; direct SendEMail %.0f/s is the anchor):\n", direct);
  for (const char* backend : {"sqlite", "postgresql"}) {
    const double submit = g_rates[std::string("BM_Submit/") + backend];
    const double deliver = g_rates[std::string("BM_Deliver/") + backend];
    if (submit <= 0 && deliver <= 0) {
      std::printf("  %-10s not measured\n", backend);
      continue;
    }
    std::printf("  %-10s submit %6.0f/s (%.4f of direct), deliver %6.0f/s (%.4f of direct)\n", backend, submit,
                direct > 0 ? submit / direct : 0, deliver, direct > 0 ? deliver / direct : 0);
  }
  return 0;
}
