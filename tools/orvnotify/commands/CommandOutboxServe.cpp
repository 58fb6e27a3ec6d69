// orvnotify outbox serve [--listen ADDR:PORT] [--token-file FILE]: the outbox over HTTP
// for operators and monitoring. /metrics (Prometheus text format), /api/items?state=S
// (JSON, secrets masked), / (a status page with Retry and Purge buttons). The forms carry
// a token made at start (csrf_token): a POST without it is refused with 403, so that
// another site cannot make a visitor's browser act on the outbox. Any address but
// loopback needs --token-file: every request must then carry "Authorization: Bearer
// TOKEN" (RFC 6750), or the server does not start.
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "Command.hpp"
#include "HostPort.hpp"
#include "HttpServer.hpp"
#include "Invocation.hpp"
#include "OutboxGroup.hpp"
#include "OutboxItemView.hpp"
#include "OutboxMetrics.hpp"
#include "OutboxStatusPage.hpp"
#include "orvnotify/orvnotify.h"

namespace cli {

namespace {

// Runs a small HTTP server in the foreground until a signal asks it to end. RunServe checks the
// arguments, fixes the bearer and form tokens, tries the store once and starts HttpServer, whose
// requests go to CServe::Handle. Handle checks the bearer token, then picks Metrics, Items, Page
// or Post by method and path; these ask the library and turn an unexpected result code into a 500
// through Failure. Page hands out the form token that Post asks back. g_stop is shared by the
// signal handler and RunServe's waiting loop.
volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

bool IsLoopback(const std::string& host) { return host.rfind("127.", 0) == 0 || host == "::1" || host == "localhost"; }

std::string RandomToken() {
  std::random_device device;
  std::string token;
  const char digits[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) token += digits[device() % 16];
  return token;
}

// Compares without stopping at the first difference, so that the time taken does not
// tell how much of a guess was right.
bool SameSecret(const std::string& a, const std::string& b) {
  // A length mismatch is noted first, but the loop still runs over all of a, the value the client
  // sent; b is the secret. Bits are added to differ and not cleared: "ab" against "abc" starts at
  // 1 and stays there though both characters match.
  unsigned char differ = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  return differ == 0;
}

HttpAnswer Text(int status, const std::string& body) {
  HttpAnswer answer;
  answer.status = status;
  answer.body = body;
  return answer;
}

HttpAnswer Failure(int code) {
  return Text(500, std::to_string(code) + " " + ORVNotifyResultText(code) + "\n");
}

// With a 303 the browser fetches the new address by GET, so reloading the page that follows does
// not send the form a second time.
HttpAnswer SeeOther(const std::string& where) {
  HttpAnswer answer = Text(303, "see " + where + "\n");
  answer.headers.emplace_back("Location", where);
  return answer;
}

// Metrics passes this to ORVOutboxGetStats; context must be its vector of DeliveryRow. The braces
// fill DeliveryRow by position, so they depend on the order of its fields.
int CollectRow(void* context, const ORV_OutboxDeliveryStats* row) {
  DeliveryRow copy{row->channel, row->result, {}, row->sumUs};
  for (int i = 0; i < ORV_OUTBOX_DURATION_BUCKETS; ++i) copy.count[i] = row->count[i];
  static_cast<std::vector<DeliveryRow>*>(context)->push_back(copy);
  return 0;
}

class CServe {
 public:
  CServe(std::string bearer, std::string csrf) : m_bearer(std::move(bearer)), m_csrf(std::move(csrf)) {}

  HttpAnswer Handle(const HttpRequest& r) const {
    // Comes before any look at method or path, so unknown pages need the token too. An empty
    // m_bearer switches the check off; RunServe allows that only when IsLoopback accepts the host.
    if (!m_bearer.empty() && !SameSecret(r.authorization, "Bearer " + m_bearer)) {
      HttpAnswer answer = Text(401, "a bearer token is needed\n");
      answer.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"orvnotify outbox\"");
      return answer;
    }
    if (r.method == "POST") return Post(r);
    if (r.method != "GET" && r.method != "HEAD") return Text(405, "GET or POST\n");
    if (r.path == "/metrics") return Metrics();
    if (r.path == "/api/items") return Items(r);
    if (r.path == "/") return Page(r);
    return Text(404, "no such page\n");
  }

 private:
  HttpAnswer Post(const HttpRequest& r) const {
    auto token = r.form.find("csrf_token");
    if (token == r.form.end() || !SameSecret(token->second, m_csrf)) return Text(403, "the form's token is missing or wrong\n");
    if (r.path == "/retry") {
      auto id = r.form.find("id");
      const long long number = id != r.form.end() ? std::strtoll(id->second.c_str(), nullptr, 10) : 0;
      const int rc = ORVOutboxRetry(nullptr, number);
      // An item can be gone by the time its button is pressed, so these two codes lead back to the
      // page with a notice, such as /?missing=7, and other failures become a 500.
      if (rc != ORV_OK && rc != ORV_OUTBOX_NOT_FOUND && rc != ORV_OUTBOX_BAD_ARGUMENT) return Failure(rc);
      return SeeOther(rc == ORV_OK ? "/?retried=" + std::to_string(number) : "/?missing=" + std::to_string(number));
    }
    if (r.path == "/purge") {
      int removed = 0;
      const int rc = ORVOutboxPurge(nullptr, "dead", 0, &removed);
      return rc == ORV_OK ? SeeOther("/?purged=" + std::to_string(removed)) : Failure(rc);
    }
    return Text(404, "no such action\n");
  }

  static HttpAnswer Metrics() {
    ORV_OutboxStats stats{};
    std::vector<DeliveryRow> rows;
    const int rc = ORVOutboxGetStats(nullptr, &stats, CollectRow, &rows);
    if (rc != ORV_OK) return Failure(rc);
    HttpAnswer answer = Text(200, MetricsText(stats, rows));
    answer.contentType = MetricsContentType();
    return answer;
  }

  static HttpAnswer Items(const HttpRequest& r) {
    auto state = r.query.find("state");
    const std::string wanted = state != r.query.end() ? state->second : "";
    // An absent state and an empty one (?state=) both pass this test and reach ListItemViews as a
    // null pointer.
    if (!wanted.empty() && wanted != "queued" && wanted != "delivering" && wanted != "done" && wanted != "dead")
      return Text(400, "state is queued, delivering, done or dead\n");
    std::vector<OutboxItemView> items;
    const int rc = ListItemViews(wanted.empty() ? nullptr : wanted.c_str(), &items);
    if (rc != ORV_OK) return Failure(rc);
    HttpAnswer answer = Text(200, ItemsJson(items));
    answer.contentType = "application/json";
    return answer;
  }

  HttpAnswer Page(const HttpRequest& r) const {
    StatusPage page;
    page.csrfToken = m_csrf;
    int rc = ORVOutboxGetStats(nullptr, &page.stats, nullptr, nullptr);
    // Each step runs only if the one before succeeded, so rc holds the first failure.
    if (rc == ORV_OK) rc = ListItemViews("queued", &page.queued);
    if (rc == ORV_OK) rc = ListItemViews("dead", &page.dead);
    if (rc != ORV_OK) return Failure(rc);
    // Only the parsed number goes into the notice, not the text from the address: retried=7 gives
    // "Item 7 is due now.", retried=abc gives 0 for the number. If several keys are present, the
    // last call below wins.
    auto notice = [&](const char* key, const char* before, const char* after) {
      auto it = r.query.find(key);
      if (it != r.query.end())
        page.notice = before + std::to_string(std::strtoll(it->second.c_str(), nullptr, 10)) + after;
    };
    notice("retried", "Item ", " is due now.");
    notice("missing", "Item ", " is not queued or dead (nothing to retry).");
    notice("purged", "", " dead items purged.");
    HttpAnswer answer = Text(200, StatusPageHtml(page));
    answer.contentType = "text/html; charset=utf-8";
    // The page and its token are for this browser's eyes only.
    answer.headers.emplace_back("Cache-Control", "no-store");
    answer.headers.emplace_back("X-Frame-Options", "DENY");
    // Tells the browser to run no scripts and load nothing from elsewhere; inline styles and forms
    // posting to this same server still work.
    answer.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    return answer;
  }

  const std::string m_bearer, m_csrf;
};

int RunServe(Invocation& call) {
  if (!call.Options().Operands().empty()) throw UsageError("serve takes no operands");
  const std::string where = call.Options().Get("listen", "127.0.0.1:9464");
  // ":0" asks for any free port; no port at all for the default one.
  const bool anyPort = where.size() > 2 && where.compare(where.size() - 2, 2, ":0") == 0;
  const HostPort listen = ParseHostPort(anyPort ? where.substr(0, where.size() - 2) : where, "--listen");
  std::string bearer;
  if (call.Options().Has("token-file")) {
    bearer = call.SecretLine(call.Options().Get("token-file"));
    // An empty token would turn off the check in Handle, so it is refused here.
    if (bearer.empty()) throw UsageError("the token file's first line is empty");
  } else if (!IsLoopback(listen.host)) {
    throw UsageError("listening on " + listen.host + " needs --token-file (a bearer token every request must carry)");
  }
  // Fails now rather than on the first request when the store cannot be opened.
  ORV_OutboxStats probe{};
  if (int rc = ORVOutboxGetStats(nullptr, &probe, nullptr, nullptr)) return call.Finish(rc);
  // Declared before server and so destroyed after it, because the handler below keeps a reference
  // to serve.
  const CServe serve(bearer, RandomToken());
  HttpServer server;
  std::string error;
  const std::string host = listen.host == "localhost" ? "127.0.0.1" : listen.host;
  if (!server.Start(host, listen.port == 0 && !anyPort ? 9464 : listen.port,
                    [&](const HttpRequest& r) { return serve.Handle(r); }, &error)) {
    // No result code fits: the line says why.
    call.Note(error);
    return kExitFailed;
  }
  // A colon in the host means IPv6, which a URL needs in brackets: "::1" is shown as "[::1]".
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  std::printf("listening on http://%s:%u/\n", shown.c_str(), static_cast<unsigned>(server.Port()));
  // Output to a pipe or file is buffered, so without the flush a program waiting for this line
  // might not see it while the server runs.
  std::fflush(stdout);
  // Until here both signals keep the effect they had at start; from now on they end the loop
  // below, which looks at the flag every 100 ms.
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGINT, OnStopSignal);
  while (g_stop == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.Stop();
  return call.Finish(ORV_OK);
}

const Command kServe{"outbox serve",
                     "show the outbox over HTTP: metrics, items, a status page",
                     "[--listen ADDR:PORT] [--token-file FILE]",
                     "Serves /metrics (Prometheus text format), /api/items?state=S (JSON, secrets\n"
                     "masked) and / (a status page with Retry and Purge buttons) until SIGTERM or\n"
                     "SIGINT. --listen defaults to 127.0.0.1:9464 (port 0: any free port, printed\n"
                     "at start). An address other than loopback needs --token-file: every request\n"
                     "must then carry 'Authorization: Bearer TOKEN' (the file's first line).\n",
                     {{"listen", 0, "ADDR:PORT", "where to listen (default 127.0.0.1:9464)"},
                      {"token-file", 0, "FILE", "the bearer token every request must carry"}},
                     0,
                     RunServe};
const OutboxSubcommandRegistration kRegistration(kServe);

}  // namespace

}  // namespace cli
