// The server over libmicrohttpd; see HttpServer.hpp.
#include "HttpServer.hpp"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cli {

namespace {

// A form body is at most this long; the outbox's forms are a few fields.
const size_t kMostFormBytes = 64 * 1024;

// What one request collects between the calls libmicrohttpd makes for it.
struct Pending {
  HttpRequest request;
  std::string body;
  // Once set it stays set, so the request ends in a 413 whatever pieces follow.
  bool tooLong = false;
};

// A key without '=' comes with a null value and is stored as an empty string. emplace keeps the
// first value of a repeated key: ?a=1&a=2 gives 1.
MHD_Result AddQuery(void* cls, MHD_ValueKind, const char* key, const char* value) {
  static_cast<std::map<std::string, std::string>*>(cls)->emplace(key, value != nullptr ? value : "");
  return MHD_YES;
}

// application/x-www-form-urlencoded (the HTML forms' encoding): '+' is a space, %XX a byte.
std::map<std::string, std::string> FormFields(const std::string& body) {
  // A '%' without two hex digits behind it stays as typed: %41 becomes A, while 100% is kept
  // whole.
  auto decode = [](const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out += ' ';
      } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  };
  std::map<std::string, std::string> fields;
  size_t start = 0;
  // The last field sets end to size() and start to size() + 1, which ends the loop. An empty body
  // makes one pass with an empty pair and yields no fields.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const size_t equals = pair.find('=');
    // Splitting comes before decoding, so %26 and %3D inside a value stay data. a=b=c gives a the
    // value b=c, and the first of repeated names wins.
    if (!pair.empty()) fields.emplace(decode(pair.substr(0, equals)), equals == std::string::npos ? "" : decode(pair.substr(equals + 1)));
    start = end + 1;
  }
  return fields;
}

MHD_Result Queue(MHD_Connection* connection, const HttpAnswer& answer) {
  // The body is copied because the answer is a local of OnRequest and is gone before the library
  // has finished sending.
  MHD_Response* response =
      MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, "Content-Type", answer.contentType.c_str());
  for (const auto& header : answer.headers) MHD_add_response_header(response, header.first.c_str(), header.second.c_str());
  const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  // Drops only this function's reference; a queued response keeps its own until it is sent.
  MHD_destroy_response(response);
  return result;
}

}  // namespace

struct HttpServerGlue {
  // Called several times per request: first with *state null to set up, then for each piece of the
  // body, and last with an empty upload to answer. *state carries the Pending between the calls.
  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char*, const char* upload, size_t* uploadSize, void** state) {
    auto* server = static_cast<HttpServer*>(cls);
    if (*state == nullptr) {
      auto pending = std::make_unique<Pending>();
      pending->request.method = method;
      pending->request.path = url;
      MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, AddQuery, &pending->request.query);
      const char* authorization = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Authorization");
      pending->request.authorization = authorization != nullptr ? authorization : "";
      *state = pending.release();
      // Returning without a queued response tells the library to go on and read the body.
      return MHD_YES;
    }
    auto* pending = static_cast<Pending*>(*state);
    // A zero *uploadSize tells the library that the piece was consumed. An overlong body is still
    // read to its end but not stored past the limit: with 60000 bytes held, a piece of 10000 would
    // pass 65536 and is dropped.
    if (*uploadSize > 0) {
      if (pending->body.size() + *uploadSize > kMostFormBytes) pending->tooLong = true;
      else pending->body.append(upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    if (pending->tooLong) {
      HttpAnswer answer;
      answer.status = 413;
      answer.body = "the request body is too long\n";
      return Queue(connection, answer);
    }
    pending->request.form = FormFields(pending->body);
    HttpAnswer answer;
    try {
      // This runs inside a C library's callback, which an exception must not cross, so a
      // std::exception becomes a 500 with its text.
      answer = server->m_handler(pending->request);
    } catch (const std::exception& e) {
      answer = HttpAnswer();
      answer.status = 500;
      answer.body = std::string("internal error: ") + e.what() + "\n";
    }
    return Queue(connection, answer);
  }

  // While Start runs, a later line replaces an earlier one, so its error text ends with the last.
  // Text beyond 511 characters is cut.
  static void OnLog(void* cls, const char* format, va_list args) {
    auto* server = static_cast<HttpServer*>(cls);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!server->m_starting.load()) {
      std::fprintf(stderr, "%s\n", line.c_str());
      return;
    }
    const std::lock_guard<std::mutex> hold(server->m_logLock);
    server->m_startLog = line;
  }

  // Runs when a request ends, completed or aborted, and frees the Pending that OnRequest released
  // into *state.
  static void OnDone(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    delete static_cast<Pending*>(*state);
    *state = nullptr;
  }
};

// The polling thread must end before the members go, since the callbacks use m_handler and the log
// fields.
HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(const std::string& address, unsigned short port, Handler handler, std::string* error) {
  // Set before the daemon starts, because a request may arrive before Start returns.
  m_handler = std::move(handler);
  sockaddr_storage where{};
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG;
  if (address.find(':') != std::string::npos) {
    auto* six = reinterpret_cast<sockaddr_in6*>(&where);
    six->sin6_family = AF_INET6;
    six->sin6_port = htons(port);
    if (::inet_pton(AF_INET6, address.c_str(), &six->sin6_addr) != 1) return *error = "not an address: " + address, false;
    flags |= MHD_USE_IPv6;
  } else {
    auto* four = reinterpret_cast<sockaddr_in*>(&where);
    four->sin_family = AF_INET;
    four->sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &four->sin_addr) != 1) return *error = "not an address: " + address, false;
  }
  m_starting = true;
  m_startLog.clear();
  // The socket address option decides where to bind, so the port has to be in that structure too,
  // in network byte order.
  m_daemon = MHD_start_daemon(flags, port, nullptr, nullptr, &HttpServerGlue::OnRequest, this, MHD_OPTION_SOCK_ADDR,
                              reinterpret_cast<sockaddr*>(&where), MHD_OPTION_NOTIFY_COMPLETED,
                              &HttpServerGlue::OnDone, nullptr, MHD_OPTION_CONNECTION_TIMEOUT, 30U,
                              MHD_OPTION_EXTERNAL_LOGGER, &HttpServerGlue::OnLog, this, MHD_OPTION_END);
  m_starting = false;
  if (m_daemon == nullptr) {
    *error = "cannot listen on " + address + ":" + std::to_string(port);
    const std::lock_guard<std::mutex> hold(m_logLock);
    if (!m_startLog.empty()) *error += ": " + m_startLog;
    return false;
  }
  // With port 0 the system picks a free port, so the bound one is read back for Port().
  const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
  m_port = info != nullptr ? info->port : port;
  return true;
}

void HttpServer::Stop() {
  // Waits for the polling thread to end, so the handler must not call Stop. The null pointer
  // afterwards makes a second Stop, or the destructor's, do nothing.
  if (m_daemon != nullptr) MHD_stop_daemon(m_daemon);
  m_daemon = nullptr;
}

}  // namespace cli
