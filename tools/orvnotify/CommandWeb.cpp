// orvnotify web: one HTTP GET or POST to --host through WebNotify, optionally through a
// SOCKS 4/5 or HTTP proxy and with server credentials; the body goes to standard output.
#include <cstdio>
#include <string>
#include <vector>

#include "Command.hpp"
#include "Invocation.hpp"
#include "orvnotify/orvnotify.h"

namespace {

const int kBodyBuffer = 65536;
constexpr int kDefaultTimeout = 30;

int ProxyType(const std::string& kind) {
  if (kind == "socks4") return PROXY_SOCKS4;
  if (kind == "socks5") return PROXY_SOCKS5;
  if (kind == "http") return PROXY_HTTP;
  throw cli::UsageError("--proxy takes socks4, socks5 or http");
}

// One header line per --header; a line break would let the text add headers of its own.
std::string HeaderLines(const std::vector<std::string>& headers) {
  std::string lines;
  for (const std::string& h : headers) {
    if (h.find_first_of("\r\n") != std::string::npos) throw cli::UsageError("--header takes one line");
    lines += (lines.empty() ? "" : "\r\n") + h;
  }
  return lines;
}

int RunWeb(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  if (!args.Has("host")) throw cli::UsageError("--host H is missing");
  if (args.Operands().size() != 1) throw cli::UsageError("exactly one PATH is expected");
  unsigned long port = args.Number("port", 80, 1, 65535);
  int proxyType = args.Has("proxy") ? ProxyType(args.Get("proxy")) : PROXY_NONE;
  unsigned long proxyPort = args.Number("proxy-port", 0, 1, 65535);
  if (proxyType != PROXY_NONE && (!args.Has("proxy-host") || proxyPort == 0))
    throw cli::UsageError("--proxy needs --proxy-host and --proxy-port");
  std::string headers = HeaderLines(args.All("header"));
  bool isPost = args.Has("post") || args.Has("post-file");
  std::string post = args.Has("post-file") ? call.FileContents(args.Get("post-file")) : args.Get("post");
  if (isPost && post.empty()) throw cli::UsageError("the POST data is empty");
  std::string user = args.Get("user");
  std::string password = call.Password("password-file", nullptr, user);
  std::string proxyUser = args.Get("proxy-user");
  std::string proxyPassword = call.Password("proxy-password-file", nullptr, proxyUser);

  std::vector<char> body(kBodyBuffer, '\0');
  int length = kBodyBuffer;
  int rc = WebNotify(args.Get("host").c_str(), static_cast<unsigned short>(port), 0,
                     isPost ? WEB_METHOD_POST : WEB_METHOD_GET, args.Operands()[0].c_str(), proxyType,
                     args.Get("proxy-host").c_str(), static_cast<unsigned short>(proxyPort),
                     proxyUser.empty() ? nullptr : proxyUser.c_str(), proxyPassword.c_str(),
                     user.empty() ? nullptr : user.c_str(), password.c_str(), body.data(), &length,
                     headers.empty() ? nullptr : headers.c_str(), isPost ? post.data() : nullptr,
                     static_cast<unsigned>(post.size()), call.TimeoutSeconds());
  bool delivered = rc == 0 || rc == ORV_WEB_BODY_CUT;
  std::string text = delivered ? std::string(body.data()) : std::string();
  if (rc <= ORVNOTIFY_WEB_STATUS_BASE && rc > ORVNOTIFY_WEB_STATUS_BASE - 1000)
    call.Extras().Add("http_status", ORVNOTIFY_WEB_STATUS_BASE - rc);
  if (call.Json())
    call.Extras().Add("body", text);
  else
    std::fwrite(text.data(), 1, text.size(), stdout);
  return call.Finish(rc);
}

const cli::Command kCommand{
    "web",
    "an HTTP GET or POST to a web server",
    "--host H [options] PATH",
    "Sends one HTTP request to H and prints the body of the answer. Exit status 0 for\n"
    "a 2xx answer (also when the body had to be cut).\n",
    {{"host", 0, "HOST", "the web server (name or address)"},
     {"port", 0, "PORT", "its port (default 80)"},
     {"post", 0, "DATA", "POST DATA instead of a GET"},
     {"post-file", 0, "FILE", "POST the contents of FILE (- reads standard input)"},
     {"header", 'H', "'NAME: VALUE'", "an extra header line (repeatable)"},
     {"user", 'u', "USER", "server user name (Basic, Digest or NTLM; DOMAIN\\user)"},
     {"password-file", 0, "FILE",
      "the server password: the first line of FILE (- reads standard\ninput); else asked for on a terminal"},
     {"proxy", 0, "socks4|socks5|http", "go through a proxy"},
     {"proxy-host", 0, "HOST", "where the proxy listens"},
     {"proxy-port", 0, "PORT", "the proxy's port"},
     {"proxy-user", 0, "USER", "proxy user name (socks5, http)"},
     {"proxy-password-file", 0, "FILE", "the proxy password: the first line of FILE"}},
    kDefaultTimeout,
    RunWeb};
const cli::Registration kRegistration(kCommand);

}  // namespace
