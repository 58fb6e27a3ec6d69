// TLS benchmarks, each against libcurl doing the same work in the same run:
//  1. Messages per second with STARTTLS (RFC 3207), one session per message, a 1 KiB text:
//     SendEMailSecure with the session cache (resumption), without it, and libcurl with
//     CURLUSESSL_ALL (its own session cache on, one easy handle, no connection reuse).
//  2. HTTPS GETs per second, one connection per notification: WebNotify with ORV_WEB_TLS
//     against libcurl (fresh connection each time).
// The servers are sinks on loopback inside this process (OpenSSL, TLS 1.3 tickets, a
// certificate made here and trusted through ORVNOTIFY_CA_FILE / CURLOPT_CAINFO), so the
// figures are the clients' cost. Prints the ratios at the end.
// link: -lcurl
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "orvnotify/orvnotify.h"
#include "LoopbackSocket.hpp"
#include "source/util/net/OrvTlsContext.hpp"
#include "support/TlsTestPeer.hpp"

namespace {

// Filled by RateReporter as the runs are reported and read back by Rate after the last one, keyed
// by the full benchmark name.
std::map<std::string, double> g_rates;

// One connection at a time; SMTP with STARTTLS, or HTTPS from the first byte.
class TlsSink {
 public:
  enum Kind { kSmtp, kHttps };
  // The thread starts last because Run uses m_fd and m_context at once; m_port is set by then too,
  // so Port is valid as soon as the constructor returns.
  TlsSink(Kind kind, const std::string& certFile, const std::string& keyFile) : m_kind(kind) {
    m_context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(m_context, certFile.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(m_context, keyFile.c_str(), SSL_FILETYPE_PEM);
    // OpenSSL resumes a session only under the id context it was made in. The 8 is the length of
    // "orvbench" without its terminator.
    SSL_CTX_set_session_id_context(m_context, reinterpret_cast<const unsigned char*>("orvbench"), 8);
    m_fd = BindLoopback(SOCK_STREAM, &m_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~TlsSink() {
    // Set before the shutdown, so that when the blocked accept4 in Run fails, the loop condition
    // already sees the flag. The socket and the context go only after the join, since the thread
    // uses both until then.
    m_stop = true;
    ::shutdown(m_fd, SHUT_RDWR);
    m_thread.join();
    ::close(m_fd);
    SSL_CTX_free(m_context);
  }
  unsigned short Port() const { return m_port; }

 private:
  // Reads one line (plain or inside TLS) into line; false at the end.
  bool ReadLine(int fd, SSL* ssl, std::string* line) {
    line->clear();
    for (;;) {
      // Bytes past the line end stay in m_buffer for the next call, so lines that arrive together
      // need one read. With "a\r\nb\r\n" buffered, this call returns "a\r\n" and the next one
      // "b\r\n".
      size_t nl = m_buffer.find('\n');
      if (nl != std::string::npos) {
        *line = m_buffer.substr(0, nl + 1);
        m_buffer.erase(0, nl + 1);
        return true;
      }
      char chunk[4096];
      int n = ssl != nullptr ? SSL_read(ssl, chunk, sizeof chunk) : static_cast<int>(::recv(fd, chunk, sizeof chunk, 0));
      // A closed connection and an error both end the conversation; an unfinished line stays in
      // m_buffer until Run clears it.
      if (n <= 0) return false;
      m_buffer.append(chunk, static_cast<size_t>(n));
    }
  }
  static void Write(int fd, SSL* ssl, const char* text) {
    size_t n = std::strlen(text);
    // On the plain path MSG_NOSIGNAL makes a write to a closed connection return an error instead
    // of raising SIGPIPE, which would end the whole benchmark.
    if (ssl != nullptr)
      SSL_write(ssl, text, static_cast<int>(n));
    else
      ::send(fd, text, n, MSG_NOSIGNAL);
  }

  // Two variables hold the state of the dialogue: ssl is null until STARTTLS and then carries all
  // further traffic, and data tells message text from commands.
  void ServeSmtp(int fd) {
    SSL* ssl = nullptr;
    Write(fd, ssl, "220 sink ESMTP\r\n");
    std::string line;
    bool data = false;
    while (ReadLine(fd, ssl, &line)) {
      // Message text is dropped line by line up to the lone dot, so a text line that starts with
      // QUIT or DATA is not taken for a command.
      if (data) {
        if (line == ".\r\n") {
          data = false;
          Write(fd, ssl, "250 ok\r\n");
        }
        continue;
      }
      if (line.compare(0, 4, "EHLO") == 0) {
        // STARTTLS is offered only while the connection is plain; the EHLO that a client repeats
        // inside TLS gets the list without it.
        Write(fd, ssl, ssl == nullptr ? "250-sink\r\n250-STARTTLS\r\n250 8BITMIME\r\n" : "250-sink\r\n250 8BITMIME\r\n");
      } else if (line.compare(0, 8, "STARTTLS") == 0) {
        Write(fd, ssl, "220 go ahead\r\n");
        // Plain bytes that came in behind the STARTTLS command must not be read later as if they
        // had arrived inside TLS.
        m_buffer.clear();
        ssl = SSL_new(m_context);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) break;
      } else if (line.compare(0, 4, "DATA") == 0) {
        data = true;
        Write(fd, ssl, "354 go\r\n");
      } else if (line.compare(0, 4, "QUIT") == 0) {
        Write(fd, ssl, "221 bye\r\n");
        break;
      } else {
        // MAIL FROM and RCPT TO end up here; the sink accepts any sender and recipient.
        Write(fd, ssl, "250 ok\r\n");
      }
    }
    if (ssl != nullptr) {
      // One call sends the close notification without waiting for the client's, so the sink is
      // soon free for the next connection.
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
  }

  void ServeHttps(int fd) {
    SSL* ssl = SSL_new(m_context);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::string line;
      // The request line and headers are skipped unread up to the empty line; each GET gets the
      // same answer.
      while (ReadLine(fd, ssl, &line) && line != "\r\n") {
      }
      // Content-Length counts the two bytes of "ok", which fit the 16-byte body buffer in
      // BM_WebNotifyTls.
      Write(fd, ssl, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }

  void Run() {
    while (!m_stop) {
      int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      // A failed accept goes back to the loop condition, which is how the destructor's shutdown
      // ends the thread.
      if (c < 0) continue;
      // The sink answers at once: its small writes must not wait for the client's ACKs.
      int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // The buffer outlives a connection, so leftovers of the previous client would otherwise be
      // read as the start of this one.
      m_buffer.clear();
      if (m_kind == kSmtp)
        ServeSmtp(c);
      else
        ServeHttps(c);
      // OpenSSL keeps its error queue per thread, and this thread serves every connection, so
      // errors of one would carry over to the next.
      ERR_clear_error();
      ::close(c);
    }
  }

  Kind m_kind;
  SSL_CTX* m_context;
  int m_fd;
  unsigned short m_port = 0;
  // Written by the destructor's thread and read by the sink's own, hence atomic.
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::string m_buffer;
};

orvtest::TlsTestPeer* g_peer = nullptr;  // the certificate and key the sinks use
// Both sinks live in main; the pointers are set before the benchmarks run and stay valid until
// main returns.
TlsSink* g_smtp = nullptr;
TlsSink* g_https = nullptr;
const std::string kText(1024, 't');

// kIsRate divides the count by the measured time: 3000 iterations in 2 seconds are reported as
// 1500.
void Count(benchmark::State& state, const char* name) {
  state.counters[name] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Both STARTTLS variants share this body, so their figures differ only by the resumption switch.
void SendOurs(benchmark::State& state, bool resume) {
  orvtls::SetResumption(resume);
  ORV_MailStruct m{};
  m.from = "bench@orv.test";
  m.to = "sink@orv.test";
  m.subject = "bench";
  m.message = kText.c_str();
  m.fromCharset = m.toCharset = m.subjectCharset = m.messageCharset = m.mailCharset = "us-ascii";
  for (auto _ : state) {
    int rc = SendEMailSecure("127.0.0.1", g_smtp->Port(), ORV_MAIL_STARTTLS, nullptr, nullptr, AUTH_NONE, m, nullptr,
                             nullptr, 0);
    if (rc != 0) {
      state.SkipWithError(ORVNotifyResultText(rc));
      break;
    }
  }
  // Reached after an error too, since the loop is left with break; later benchmarks then start
  // with resumption on.
  orvtls::SetResumption(true);
  Count(state, "messages/s");
}

void BM_StartTlsResumed(benchmark::State& state) { SendOurs(state, true); }
void BM_StartTlsFull(benchmark::State& state) { SendOurs(state, false); }

// libcurl calls this until it returns 0, which ends the message. The context is the offset already
// sent. The message is 1089 bytes, so with room for 1000 the calls return 1000, 89 and 0.
size_t ReadText(char* buffer, size_t size, size_t n, void* context) {
  auto* at = static_cast<size_t*>(context);
  static const std::string message = "From: <bench@orv.test>\r\nTo: <sink@orv.test>\r\nSubject: bench\r\n\r\n" + kText + "\r\n";
  size_t left = message.size() - *at;
  size_t take = left < size * n ? left : size * n;
  std::memcpy(buffer, message.data() + *at, take);
  *at += take;
  return take;
}

void BM_CurlStartTls(benchmark::State& state) {
  CURL* curl = curl_easy_init();
  const std::string url = "smtp://127.0.0.1:" + std::to_string(g_smtp->Port());
  curl_slist* rcpt = curl_slist_append(nullptr, "<sink@orv.test>");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // With CURLUSESSL_ALL the transfer fails unless TLS is in use, so a plain session can never
  // count as a result.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_CAINFO, g_peer->CertificateFile().c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<bench@orv.test>");
  // libcurl keeps the pointer rather than a copy, so the list is freed only after the last
  // transfer.
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  // The connection closes after each message while the easy handle, and the TLS sessions it
  // caches, stays for the next.
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadText);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
  for (auto _ : state) {
    // A fresh offset for each message; without it ReadText would return 0 at once from the second
    // message on.
    size_t at = 0;
    curl_easy_setopt(curl, CURLOPT_READDATA, &at);
    if (curl_easy_perform(curl) != CURLE_OK) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);
  Count(state, "messages/s");
}

void BM_WebNotifyTls(benchmark::State& state) {
  for (auto _ : state) {
    char body[16];
    // Set anew for each call, so that every notification starts with the full buffer size.
    int length = sizeof body;
    int rc = WebNotify("127.0.0.1", g_https->Port(), ORV_WEB_TLS, WEB_METHOD_GET, "/n", PROXY_NONE, nullptr, 0,
                       nullptr, nullptr, nullptr, nullptr, body, &length, nullptr, nullptr, 0, 5);
    if (rc != 0) {
      state.SkipWithError(ORVNotifyResultText(rc));
      break;
    }
  }
  Count(state, "notifications/s");
}

// Claims all bytes as consumed, since a smaller count makes libcurl abort; without a callback the
// body would go to standard output.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

void BM_CurlHttps(benchmark::State& state) {
  CURL* curl = curl_easy_init();
  const std::string url = "https://127.0.0.1:" + std::to_string(g_https->Port()) + "/n";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, g_peer->CertificateFile().c_str());
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  for (auto _ : state) {
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK || curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        status != 200) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  curl_easy_cleanup(curl);
  Count(state, "notifications/s");
}

class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      for (const char* name : {"messages/s", "notifications/s"}) {
        // A run carries one of the two counters, depending on its protocol; the other lookup finds
        // nothing.
        auto it = run.counters.find(name);
        if (it != run.counters.end()) g_rates[run.benchmark_name()] = it->second;
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Real time matters because the client waits for the sink's thread, and that wait does not show in
// its own CPU time.
BENCHMARK(BM_StartTlsResumed)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_StartTlsFull)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CurlStartTls)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_WebNotifyTls)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CurlHttps)->MinTime(2.0)->UseRealTime();

// The suffix is what the library adds for MinTime(2.0) and UseRealTime, so it must change with the
// registrations above. A name that did not run, for example one filtered out, gives 0.
double Rate(const char* name) { return g_rates[std::string(name) + "/min_time:2.000/real_time"]; }

}  // namespace

int main(int argc, char** argv) {
  // Declared before the sinks and therefore destroyed after them.
  orvtest::TlsTestPeer peer;
  g_peer = &peer;
  // Set before the first TLS connection and before the sink threads exist, as changing the
  // environment is not thread-safe.
  setenv("ORVNOTIFY_CA_FILE", peer.CertificateFile().c_str(), 1);
  TlsSink smtp(TlsSink::kSmtp, peer.CertificateFile(), peer.KeyFile());
  TlsSink https(TlsSink::kHttps, peer.CertificateFile(), peer.KeyFile());
  g_smtp = &smtp;
  g_https = &https;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double resumed = Rate("BM_StartTlsResumed"), full = Rate("BM_StartTlsFull"), curl = Rate("BM_CurlStartTls");
  const double web = Rate("BM_WebNotifyTls"), curlWeb = Rate("BM_CurlHttps");
  std::printf("\nSTARTTLS, 1 KiB text, one session per message:\n");
  std::printf("  SendEMailSecure %.0f/s with resumption, %.0f/s without; libcurl CURLUSESSL_ALL %.0f/s\n", resumed, full,
              curl);
  // A filtered-out benchmark has rate 0, so each ratio is printed only when its divisor is above
  // 0.
  if (curl > 0)
    std::printf("  ratio to libcurl: %.2f with resumption, %.2f without (goal 1.0)\n", resumed / curl, full / curl);
  if (full > 0) std::printf("  resumption gives %.2fx\n", resumed / full);
  std::printf("HTTPS GET, one connection per notification:\n");
  if (curlWeb > 0)
    std::printf("  WebNotify %.0f/s, libcurl %.0f/s: ratio %.2f (goal 1.0)\n", web, curlWeb, web / curlWeb);
  curl_global_cleanup();
  return 0;
}
