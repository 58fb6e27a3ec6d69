// Slack-shaped webhooks per second against a loopback receiver of our own that answers
// as the service does (200, "ok"): one notification per call, each on a fresh connection,
// through the hosted-service path (the request built with the JSON library, sent over
// CHttpConn, the answer read by the service's rules); against libcurl posting the same
// JSON with the same fields on a fresh connection each time, in the same run. Prints the
// ratio at the end.
// link: -lcurl
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "LoopbackSocket.hpp"
#include "RatioReporter.hpp"
#include "source/notify/hosted/ServiceCall.hpp"
#include "source/notify/slack/SlackService.hpp"

namespace {

// Sends one short alert through two clients, the hosted-service path and libcurl, and compares
// their rates against the same local receiver. main publishes the receiver in g_receiver before
// the benchmarks run, because both take its port from there. The receiver handles one connection
// at a time and holds it until the client closes, so a client that kept its connection open would
// delay the next request.
const char kTitle[] = "Disk full";
const char kBody[] = "db1: / at 97% on the data volume";

// Reads one request (head and Content-Length body) per connection, answers 200 "ok",
// and waits for the client to close.
class SlackReceiver {
 public:
  SlackReceiver() : m_listen(BindLoopback(SOCK_STREAM, &m_port, 512)) {
    m_thread = std::thread([this] { Run(); });
  }
  ~SlackReceiver() {
    // An idle Run notices m_stop within 50 ms; the listening socket is closed after the join, so
    // the thread never polls a closed descriptor.
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
  }
  unsigned short Port() const { return m_port; }

 private:
  static bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  void Run() {
    static const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n\r\nok";
    while (!m_stop) {
      if (!Readable(m_listen, 50)) continue;
      const int fd = ::accept(m_listen, nullptr, nullptr);
      if (fd < 0) continue;
      std::string data;
      char chunk[4096];
      // npos means the head is still incomplete: no data size reaches it, so nothing is answered
      // before the blank line arrives.
      size_t need = std::string::npos;
      while (Readable(fd, 2000)) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        data.append(chunk, static_cast<size_t>(n));
        const size_t head = data.find("\r\n\r\n");
        if (need == std::string::npos && head != std::string::npos) {
          size_t length = 0;
          const size_t field = data.find("Content-Length:");
          // 15 is the length of the field name with its colon; strtoul skips the space that
          // follows. With the head ending at offset 120 and a length of 50, need becomes 120 + 4 +
          // 50 = 174 bytes.
          if (field != std::string::npos && field < head) length = std::strtoul(data.c_str() + field + 15, nullptr, 10);
          need = head + 4 + length;
        }
        if (data.size() >= need) {
          (void)!::write(fd, kReply, sizeof kReply - 1);
          // Ends when the client closes or stays silent for 2 s. Closing second leaves TIME_WAIT
          // on the client's side.
          while (Readable(fd, 2000) && ::recv(fd, chunk, sizeof chunk, 0) > 0) {
          }
          break;
        }
      }
      ::close(fd);
    }
  }

  // Must stay declared before m_listen: members are initialised in declaration order, and a later
  // = 0 would overwrite the port BindLoopback stored.
  unsigned short m_port = 0;
  int m_listen;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

SlackReceiver* g_receiver = nullptr;

void BM_SlackWebhook(benchmark::State& state) {
  hosted::ServiceURL url;
  std::string error;
  hosted::ParseServiceURL("slack://T0001/B0001/XXXXXXXX?base=http://127.0.0.1:" + std::to_string(g_receiver->Port()),
                          &url, &error);
  std::unique_ptr<hosted::HostedService> service;
  if (hosted::MakeSlackService(url, hosted::OptionsOf(url), &service, &error) != 0) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The service is built once above; making the notification and delivering it are what each
  // iteration times.
  for (auto _ : state) {
    hosted::DeliveryResult result;
    const hosted::Notification n = hosted::Notification::Make(kTitle, kBody, hosted::Severity::kError);
    if (hosted::Deliver(*service, n, &result) != 0) {
      state.SkipWithError(result.text.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

size_t Keep(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

void BM_CurlSameJson(benchmark::State& state) {
  const std::string target =
      "http://127.0.0.1:" + std::to_string(g_receiver->Port()) + "/services/T0001/B0001/XXXXXXXX";
  // In the raw string \n stays a backslash and an n, which is JSON's escape for a line break.
  // Title and body hold no quotes or backslashes, so they need no escaping.
  const std::string json = std::string(R"({"text":"*)") + kTitle + R"(*\n)" + kBody + R"("})";
  curl_slist* fields = curl_slist_append(nullptr, "Content-Type: application/json");
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, fields);
  // libcurl keeps the pointer and does not copy the text, so json has to outlive the last
  // transfer.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json.c_str());
  // Makes libcurl close after each answer, which also frees the receiver from its wait for the
  // close.
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Keep);
  std::string answer;
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  for (auto _ : state) {
    // Keep appends, so without this the second answer would read "okok" and fail the check.
    answer.clear();
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK || curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        status != 200 || answer != "ok") {
      state.SkipWithError("curl failed");
      break;
    }
  }
  curl_easy_cleanup(curl);
  curl_slist_free_all(fields);
  state.SetItemsProcessed(state.iterations());
}

// Wall time, since much of a call is spent waiting for the receiver's thread, which CPU time would
// not show.
BENCHMARK(BM_SlackWebhook)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_CurlSameJson)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  SlackReceiver receiver;
  g_receiver = &receiver;
  InitializeWithRepetitions(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must match the benchmark functions; when either has no rate, no line is printed.
  // 12000 against 10000 webhooks/s would print 1.20x.
  PrintRatio(reporter, "BM_SlackWebhook", "BM_CurlSameJson", "Slack-shaped webhook, fresh connection, ours vs libcurl",
             "webhooks/s");
  curl_global_cleanup();
  return 0;
}
