// Web notifications per second against a local apache2 (started here with the test
// peer script when nothing answers on 127.0.0.1:18080): GET of a page that answers 204,
// one connection per notification, as WebNotify makes them; ours against libcurl doing
// the same work (a fresh connection each time) and against the floor, a bare socket that
// writes the very request WebNotify sends (captured once) and reads the answer's head.
// Prints the ratios at the end.
// link: -lcurl
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "LoopbackSocket.hpp"
#include "orvnotify/orvnotify.h"

namespace {

const char kHost[] = "127.0.0.1";
const unsigned short kPort = 18080;
// Keyed by the full benchmark name, including the suffixes the library adds; main looks the two
// rates up after the runs.
std::map<std::string, double> g_rates;

void BM_WebNotify(benchmark::State& state) {
  for (auto _ : state) {
    // No body buffer is passed, so the length is 0; a 204 answer has no body to store.
    int length = 0;
    int rc = WebNotify(kHost, kPort, 0, WEB_METHOD_GET, "nocontent", PROXY_NONE, nullptr, 0, nullptr, nullptr, nullptr,
                       nullptr, nullptr, &length, nullptr, nullptr, 0, 5);
    if (rc != 0) {
      state.SkipWithError("WebNotify failed");
      break;
    }
  }
  state.counters["notifications/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Returning less than the full count would make libcurl abort the transfer.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// Reads from fd until the head of a message ("\r\n\r\n") has arrived; false on a close
// or failure before that.
bool ReadHead(int fd, std::string* head) {
  char buffer[4096];
  head->clear();
  while (head->find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    head->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// The request WebNotify sends for the benchmark's page, from a listener of this program
// that answers 204 as the server does; its Host field names the server's port.
std::string g_request;

bool CaptureRequest() {
  unsigned short port = 0;
  int listener = BindLoopback(SOCK_STREAM, &port, 1);
  std::thread client([port] {
    int length = 0;
    WebNotify(kHost, port, 0, WEB_METHOD_GET, "nocontent", PROXY_NONE, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
              nullptr, &length, nullptr, nullptr, 0, 5);
  });
  int fd = ::accept(listener, nullptr, nullptr);
  bool ok = fd >= 0 && ReadHead(fd, &g_request);
  const char kAnswer[] = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
  if (ok) ok = ::send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kAnswer - 1);
  if (fd >= 0) ::close(fd);
  client.join();
  ::close(listener);
  const std::string ours = std::to_string(port), theirs = std::to_string(kPort);
  size_t at = g_request.find(std::string(kHost) + ":" + ours);
  if (at != std::string::npos) g_request.replace(at + sizeof kHost, ours.size(), theirs);
  return ok;
}

// One GET of the captured request on a fresh connection, answered 204.
bool BareGet() {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string head;
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
            ::send(fd, g_request.data(), g_request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(g_request.size()) &&
            ReadHead(fd, &head) && head.compare(0, 12, "HTTP/1.1 204") == 0;
  ::close(fd);
  return ok;
}

void BM_BareSocket(benchmark::State& state) {
  for (auto _ : state) {
    if (!BareGet()) {
      state.SkipWithError("bare socket GET failed");
      break;
    }
  }
  state.counters["notifications/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Curl(benchmark::State& state) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, "http://127.0.0.1:18080/nocontent");
  // Together with the next option this gives each request a connection of its own, even though the
  // easy handle is reused.
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  for (auto _ : state) {
    long status = 0;
    // The status is checked as well, because libcurl reports CURLE_OK for an error page such as a
    // 404.
    if (curl_easy_perform(curl) != CURLE_OK || curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        status != 204) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  curl_easy_cleanup(curl);
  state.counters["notifications/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

class RateReporter : public benchmark::ConsoleReporter {
 public:
  // Stores the rates and then passes the runs on, so the usual console table still appears.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("notifications/s");
      if (it != run.counters.end()) g_rates[run.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

BENCHMARK(BM_WebNotify)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Curl)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareSocket)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const char* source = std::getenv("ORV_SOURCE_DIR");
  std::string root = source ? source : ".";
  std::string state = "/tmp/orv-web-bench-apache";
  bool started = false;
  if (std::system("bash -c 'exec 3<>/dev/tcp/127.0.0.1/18080' 2>/dev/null") != 0) {
    std::string cmd = "bash " + root + "/tests/peers/apache2.sh start " + state + " >/dev/null";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "web_bench: cannot start apache2 (run from the source root or set ORV_SOURCE_DIR)\n");
      return 1;
    }
    started = true;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  if (!CaptureRequest()) std::fprintf(stderr, "web_bench: WebNotify's request could not be captured\n");
  // A server just started serves its first requests slower: warmed up, it gives the
  // first benchmark no handicap against the later ones.
  for (int i = 0; i < 500; ++i) BareGet();
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = g_rates["BM_WebNotify/min_time:2.000/real_time"];
  double theirs = g_rates["BM_Curl/min_time:2.000/real_time"];
  double bare = g_rates["BM_BareSocket/min_time:2.000/real_time"];
  if (ours > 0 && theirs > 0)
    std::printf("WebNotify %.0f/s, libcurl %.0f/s: ratio %.2f (above 1 is ahead of libcurl)\n", ours, theirs,
                ours / theirs);
  if (ours > 0 && bare > 0)
    std::printf("WebNotify %.0f/s, bare socket %.0f/s: ratio %.2f (goal 0.98)\n", ours, bare, ours / bare);
  curl_global_cleanup();
  if (started) std::system(("bash " + root + "/tests/peers/apache2.sh stop " + state + " >/dev/null").c_str());
  return 0;
}
