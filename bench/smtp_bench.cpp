// E-mail benchmarks.
//  1. Messages per second to one local SMTP server, one session per message, each with a
//     1 KiB text and a 100 KiB attachment: SendEMail against libcurl's SMTP (MIME API),
//     libcurl sending the same message prebuilt in memory (the anchor: no encoding on
//     its side), a bare socket writing that prebuilt message through the same dialogue
//     (the floor), and python3's smtplib (email package, a new SMTP() per message); and
//     the 1 KiB text alone, SendEMail against the bare socket writing it prebuilt.
//     The server is a sink on loopback inside this process (it answers every command at
//     once and discards the data), so the figures are the clients' own cost.
//  2. Peak memory of a fresh process that sends one message with an attachment of 1, 64
//     and 512 MiB (ru_maxrss): it must not grow with the attachment, which is streamed.
// Prints the ratios and the memory table at the end.
// link: -lcurl
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SmtpSink.hpp"
#include "orvnotify/orvnotify.h"

// main starts an in-process sink, fills the shared globals (the sink's address, the text, the
// attachment's path and the prebuilt messages), then runs the benchmarks, which read them. Each
// sender is a callable that returns null or an error text, and CountMessages turns it into a rate.
// Reporter copies these rates into g_rates as the runs finish, BM_PeakMemory adds its lines to
// g_memory, and main prints the summary from both. For the memory figures the program starts
// itself again with "--send-one", and that child sends one message to the parent's sink.
extern char** environ;

namespace {

// Points at main's local SinkServer, so it is valid only while main runs; CurlSend, BareSend's
// callers and the rest take the port from it.
SinkServer* g_server = nullptr;
// Holds the path of the temporary file, not the bytes themselves; main creates the file and
// unlinks it at the end.
std::string g_attachment;  // 100 KiB of random bytes
std::string g_text;        // 1 KiB of text
// Keyed by the benchmark's name up to the first slash. A benchmark that did not run has no entry,
// and main then reads 0 for it.
std::map<std::string, double> g_rates;
std::vector<std::string> g_memory;

// The process id in the name keeps concurrent runs apart. The caller unlinks the file. With random
// false the file is only extended by ftruncate, so it reads as zeros and even 512 MiB needs no
// buffer here.
std::string TempFile(const std::string& name, size_t size, bool random) {
  std::string path = "/tmp/orv-smtp-bench-" + std::to_string(::getpid()) + "-" + name;
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  if (random) {
    // The fixed seed gives the same attachment on every run, which keeps results comparable.
    std::mt19937 gen(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    (void)::write(fd, bytes.data(), bytes.size());
  } else if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    std::perror("ftruncate");
  }
  ::close(fd);
  return path;
}

// Runs send once per iteration (null: sent, else the failure); the rate is messages/s.
template <typename Send>
void CountMessages(benchmark::State& state, Send send) {
  for (auto _ : state) {
    if (const char* error = send()) {
      // After SkipWithError the loop has to be left by hand, hence the break.
      state.SkipWithError(error);
      break;
    }
  }
  // kIsRate divides the count by the elapsed time, which is wall-clock time because these
  // benchmarks are registered with UseRealTime.
  state.counters["messages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const char* SendOurs(const char* attachment) {
  int rc = SendEMail("127.0.0.1", g_server->Port(), "benchmark", "bench@orv.test", "sink@orv.test", g_text.c_str(),
                     attachment, "us-ascii", nullptr, 0);
  return rc == 0 ? nullptr : ORVNotifyResultText(rc);
}

void BM_SendEMail(benchmark::State& state) {
  CountMessages(state, [] { return SendOurs(g_attachment.c_str()); });
}

void BM_SendEMailText(benchmark::State& state) {
  CountMessages(state, [] { return SendOurs(nullptr); });
}

// One transaction to the sink with the settings every libcurl benchmark shares; the
// caller has set the message. Cleans the handle up.
const char* CurlSend(CURL* curl) {
  // Built on the first call and kept, so g_server must be set by then and its port must not change
  // afterwards.
  static const std::string url = "smtp://127.0.0.1:" + std::to_string(g_server->Port());
  // libcurl keeps a pointer to this list instead of copying it, so it may be freed only after
  // curl_easy_perform has returned.
  curl_slist* rcpt = curl_slist_append(nullptr, "<sink@orv.test>");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<bench@orv.test>");
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
  CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);
  // curl_easy_strerror returns a constant string, so the result stays valid although the handle is
  // already gone.
  return rc == CURLE_OK ? nullptr : curl_easy_strerror(rc);
}

void BM_Curl(benchmark::State& state) {
  CountMessages(state, [] {
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Subject: benchmark");
    headers = curl_slist_append(headers, "From: <bench@orv.test>");
    headers = curl_slist_append(headers, "To: <sink@orv.test>");
    curl_mime* mime = curl_mime_init(curl);
    curl_mimepart* text = curl_mime_addpart(mime);
    curl_mime_data(text, g_text.data(), g_text.size());
    curl_mime_type(text, "text/plain; charset=us-ascii");
    curl_mimepart* file = curl_mime_addpart(mime);
    // Only the path is handed over; libcurl reads the file during the transfer, so reading and
    // encoding count in each message's time.
    curl_mime_filedata(file, g_attachment.c_str());
    curl_mime_encoder(file, "base64");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    const char* error = CurlSend(curl);
    // The transfer inside CurlSend still uses the MIME tree and the headers, so both are released
    // only after it.
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    return error;
  });
}

// The messages SendEMail composes for g_text and g_attachment, and for g_text alone,
// built once in memory: what the prebuilt senders send.
std::string g_prebuilt;
std::string g_prebuiltText;

// Encodes 57 bytes per line, which gives 76 characters and a CRLF. As 57 is a multiple of 3,
// padding can occur only on the last line: 102400 bytes make 1796 full lines and one of 28 bytes,
// which ends in "==". A file that cannot be opened gives an empty string.
std::string Base64File(const std::string& path) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 57) {
    const size_t end = std::min(bytes.size(), i + 57);
    for (size_t j = i; j < end; j += 3) {
      // The cast to unsigned char matters: a negative char would be sign-extended, and b0 >> 2 is
      // used as an index without a mask.
      const unsigned b0 = static_cast<unsigned char>(bytes[j]);
      const unsigned b1 = j + 1 < end ? static_cast<unsigned char>(bytes[j + 1]) : 0;
      const unsigned b2 = j + 2 < end ? static_cast<unsigned char>(bytes[j + 2]) : 0;
      // A lone last byte 0x4D gives the indexes 19 and 16 and two pads: "TQ==".
      out += kAlphabet[b0 >> 2];
      out += kAlphabet[((b0 << 4) | (b1 >> 4)) & 63];
      out += j + 1 < end ? kAlphabet[((b1 << 2) | (b2 >> 6)) & 63] : '=';
      out += j + 2 < end ? kAlphabet[b2 & 63] : '=';
    }
    out += "\r\n";
  }
  return out;
}

std::string PrebuiltMessage() {
  // Holds the delimiter as it stands in the body, with its two leading dashes; the header's
  // boundary parameter must lack them, hence substr(2) below.
  const std::string boundary = "------=_benchmark_boundary";
  std::string m = "From: <bench@orv.test>\r\nTo: <sink@orv.test>\r\nSubject: benchmark\r\nMIME-Version: 1.0\r\n";
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary.substr(2) + "\"\r\n\r\n";
  m += boundary + "\r\nContent-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
  // The first CRLF ends the text, the second belongs to the delimiter that follows.
  m += g_text + "\r\n\r\n";
  m += boundary + "\r\nContent-Type: application/octet-stream; name=\"attachment.bin\"\r\n";
  m += "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"attachment.bin\"\r\n\r\n";
  m += Base64File(g_attachment);
  m += boundary + "--\r\n";
  return m;
}

std::string PrebuiltTextMessage() {
  return "From: <bench@orv.test>\r\nTo: <sink@orv.test>\r\nSubject: benchmark\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" +
         g_text + "\r\n";
}

// libcurl calls this repeatedly; context is the offset reached so far. Once everything is copied,
// n is 0, which tells libcurl that the message is complete.
size_t ReadPrebuilt(char* buffer, size_t size, size_t count, void* context) {
  auto* at = static_cast<size_t*>(context);
  const size_t n = std::min(size * count, g_prebuilt.size() - *at);
  std::memcpy(buffer, g_prebuilt.data() + *at, n);
  *at += n;
  return n;
}

void BM_CurlPrebuilt(benchmark::State& state) {
  CountMessages(state, [] {
    CURL* curl = curl_easy_init();
    // Starts at 0 for each message and outlives the transfer, since CurlSend returns only when
    // that is over.
    size_t at = 0;
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadPrebuilt);
    curl_easy_setopt(curl, CURLOPT_READDATA, &at);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    return CurlSend(curl);
  });
}

// The floor: the same dialogue over a plain socket, the prebuilt message in one write.
bool ReadReply(int fd, char expect) {
  char buffer[512];
  std::string reply;
  // A reply may come in pieces or have several lines, so data is gathered until the last line is
  // complete.
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    reply.append(buffer, static_cast<size_t>(n));
    // The last line of a reply has a blank after its code.
    size_t start = reply.rfind("\r\n", reply.size() - 3);
    start = start == std::string::npos ? 0 : start + 2;
    // For "250-sink\r\n250 OK\r\n" the search skips the final CRLF and finds the one at 8, so
    // start is 10; reply[13] is a blank, and the '2' at 10 is compared with expect. With only the
    // first line received, reply[3] is '-' and reading goes on.
    if (reply.size() >= 2 && reply.compare(reply.size() - 2, 2, "\r\n") == 0 && reply.size() - start > 3 &&
        reply[start + 3] == ' ')
      return reply[start] == expect;
  }
}

bool BareSend(unsigned short port, const std::string& message) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The server speaks first in SMTP, so its greeting is read before EHLO is sent.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ReadReply(fd, '2');
  auto say = [&](const std::string& text, char expect) {
    // Once ok is false, the later steps send nothing and the function falls through to the close.
    // MSG_NOSIGNAL turns a closed connection into a failed send instead of a SIGPIPE that would
    // end the program.
    ok = ok && ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()) &&
         ReadReply(fd, expect);
  };
  say("EHLO bench\r\n", '2');
  say("MAIL FROM:<bench@orv.test>\r\n", '2');
  say("RCPT TO:<sink@orv.test>\r\n", '2');
  say("DATA\r\n", '3');
  // The message goes out without dot-stuffing, which holds only because none of its lines starts
  // with a dot: the text is all 'x' and base64 has no dots.
  say(message + "\r\n.\r\n", '2');
  say("QUIT\r\n", '2');
  ::close(fd);
  return ok;
}

void BM_BareSocket(benchmark::State& state) {
  CountMessages(state, [] { return BareSend(g_server->Port(), g_prebuilt) ? nullptr : "bare socket send failed"; });
}

void BM_BareSocketText(benchmark::State& state) {
  CountMessages(state, [] { return BareSend(g_server->Port(), g_prebuiltText) ? nullptr : "bare socket send failed"; });
}

// python3 sends N messages in one process and reports its own rate (start-up excluded).
void BM_PythonSmtplib(benchmark::State& state) {
  const int count = 300;
  const std::string script =
      "import smtplib, sys, time\n"
      "from email.message import EmailMessage\n"
      "port, text, path, n = int(sys.argv[1]), open(sys.argv[2]).read(), sys.argv[3], int(sys.argv[4])\n"
      "data = open(path, 'rb').read()\n"
      "start = time.perf_counter()\n"
      "for i in range(n):\n"
      "    m = EmailMessage()\n"
      "    m['Subject'] = 'benchmark'; m['From'] = 'bench@orv.test'; m['To'] = 'sink@orv.test'\n"
      "    m.set_content(text)\n"
      "    m.add_attachment(data, maintype='application', subtype='octet-stream', filename='a.bin')\n"
      "    with smtplib.SMTP('127.0.0.1', port, timeout=15) as s:\n"
      "        s.send_message(m)\n"
      "print(n / (time.perf_counter() - start))\n";
  std::string scriptPath = TempFile("send.py", 0, false);
  std::string textPath = TempFile("text.txt", 0, false);
  FILE* f = std::fopen(scriptPath.c_str(), "w");
  std::fputs(script.c_str(), f);
  std::fclose(f);
  f = std::fopen(textPath.c_str(), "w");
  std::fputs(g_text.c_str(), f);
  std::fclose(f);
  double rate = 0;
  for (auto _ : state) {
    std::string cmd = "python3 " + scriptPath + " " + std::to_string(g_server->Port()) + " " + textPath + " " +
                      g_attachment + " " + std::to_string(count);
    FILE* p = ::popen(cmd.c_str(), "r");
    // The script prints one number, its rate; if none can be read, the rate becomes 0 and the run
    // is reported as failed.
    if (p == nullptr || std::fscanf(p, "%lf", &rate) != 1) rate = 0;
    if (p != nullptr) ::pclose(p);
    if (rate <= 0) state.SkipWithError("python3 smtplib failed");
  }
  ::unlink(scriptPath.c_str());
  ::unlink(textPath.c_str());
  // A plain counter, not kIsRate: the script has already divided by its own time, whereas the
  // benchmark's time includes the interpreter's start.
  state.counters["messages/s"] = rate;
}

// Runs this program again as "--send-one PATH PORT" and returns the child's peak RSS in KiB.
long ChildPeakKiB(const std::string& attachment) {
  std::string port = std::to_string(g_server->Port());
  char self[] = "/proc/self/exe";
  std::string flag = "--send-one";
  std::vector<char*> args = {self, &flag[0], const_cast<char*>(attachment.c_str()), &port[0], nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  // ru_maxrss is a high-water mark for a process's whole life, hence a new child for each figure.
  // wait4 returns the usage of just this child, so an earlier, larger one cannot hide it.
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

void BM_PeakMemory(benchmark::State& state) {
  const size_t mib = static_cast<size_t>(state.range(0));
  std::string path = TempFile("big-" + std::to_string(mib), mib << 20, false);
  long peak = 0;
  for (auto _ : state) peak = ChildPeakKiB(path);
  ::unlink(path.c_str());
  if (peak < 0) state.SkipWithError("child send failed");
  state.counters["peak_rss_KiB"] = static_cast<double>(peak);
  char line[96];
  std::snprintf(line, sizeof line, "attachment %4zu MiB: peak RSS %6.1f MiB", mib, peak / 1024.0);
  g_memory.push_back(line);
}

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("messages/s");
      // "BM_SendEMail/min_time:2.000/real_time" is stored as "BM_SendEMail", the key main looks
      // up.
      if (it != run.counters.end()) g_rates[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

BENCHMARK(BM_SendEMail)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Curl)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CurlPrebuilt)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareSocket)->MinTime(2.0)->UseRealTime();
// One iteration is enough, as the script itself loops over 300 messages.
BENCHMARK(BM_PythonSmtplib)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SendEMailText)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_BareSocketText)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PeakMemory)->Arg(1)->Arg(64)->Arg(512)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the setup below: the child needs no sink, files or benchmarks of its own, and
  // they would add to the memory being measured.
  if (argc == 4 && std::strcmp(argv[1], "--send-one") == 0) {
    int rc = SendEMail("127.0.0.1", static_cast<unsigned short>(std::atoi(argv[3])), "memory", "bench@orv.test",
                       "sink@orv.test", "text", argv[2], "us-ascii", nullptr, 0);
    return rc == 0 ? 0 : 1;
  }
  SetEMailTimeout(60000);
  SinkServer server;
  g_server = &server;
  g_text.assign(1024, 'x');
  // Makes lines of 72 characters plus CRLF. The last break falls at 960 and 961, leaving 62
  // characters without a CRLF; a new size must keep i + 1 inside the string.
  for (size_t i = 72; i < g_text.size(); i += 74) g_text[i] = '\r', g_text[i + 1] = '\n';
  g_attachment = TempFile("attachment.bin", 100 * 1024, true);
  // Both prebuilt messages are made from g_text and the attachment file, so these have to be ready
  // first.
  g_prebuilt = PrebuiltMessage();
  g_prebuiltText = PrebuiltTextMessage();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = g_rates["BM_SendEMail"], curl = g_rates["BM_Curl"], python = g_rates["BM_PythonSmtplib"];
  double prebuilt = g_rates["BM_CurlPrebuilt"], bare = g_rates["BM_BareSocket"];
  std::printf("\nmessages/s (1 KiB text + 100 KiB attachment, one session each):\n");
  std::printf("  SendEMail %.0f/s, libcurl MIME %.0f/s, libcurl prebuilt %.0f/s, bare socket %.0f/s, python3 smtplib %.0f/s\n",
              ours, curl, prebuilt, bare, python);
  // The guards avoid dividing by 0 when a benchmark was filtered out or gave no rate.
  if (prebuilt > 0) std::printf("  SendEMail / libcurl prebuilt = %.2f  (goal 1.0)\n", ours / prebuilt);
  if (bare > 0) std::printf("  SendEMail / bare socket = %.2f  (goal 0.98)\n", ours / bare);
  if (curl > 0) std::printf("  SendEMail / libcurl MIME = %.2f\n", ours / curl);
  if (python > 0) std::printf("  SendEMail / smtplib = %.2f  (above 1 is ahead)\n", ours / python);
  const double text = g_rates["BM_SendEMailText"], bareText = g_rates["BM_BareSocketText"];
  std::printf("messages/s (1 KiB text alone, one session each):\n");
  std::printf("  SendEMail %.0f/s, bare socket %.0f/s\n", text, bareText);
  if (bareText > 0) std::printf("  SendEMail / bare socket = %.2f  (goal 0.98)\n", text / bareText);
  std::printf("peak memory of one send (fresh process):\n");
  for (const std::string& line : g_memory) std::printf("  %s\n", line.c_str());
  curl_global_cleanup();
  ::unlink(g_attachment.c_str());
  return 0;
}
