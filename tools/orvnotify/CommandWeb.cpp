// orvnotify web: one HTTP GET or POST (WebNotify; https:// over TLS) to a URL or to --host and a PATH,
// directly or through a SOCKS 4/5 or HTTP proxy, with server credentials; the body of the
// answer goes to standard output.
#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Command.hpp"
#include "HostPort.hpp"
#include "Invocation.hpp"
#include "WebProxy.hpp"
#include "WebUrl.hpp"
#include "orvnotify/orvnotify.hpp"

namespace {

// Capacity of the answer buffer in bytes. It is also the starting value of the length passed along
// with it, so the two must agree.
const int kBodyBuffer = 65536;
constexpr int kDefaultTimeout = 30;
constexpr unsigned short kHttpPort = 80;
constexpr unsigned short kHttpsPort = 443;

// Where the request goes, whichever form the command line used. With --host and a PATH the scheme
// keeps its default, so that form is plain HTTP on any port, and user stays empty.
struct Target {
  std::string scheme = "http";
  std::string host;
  unsigned short port = kHttpPort;
  std::string path;
  std::string user;  // from URL's user@
};

// Resolves the single operand into a Target and rejects mixed or incomplete forms before any
// password is asked for or connection made.
Target TargetOf(const cli::Args& args) {
  if (args.Operands().size() != 1) throw cli::UsageError("exactly one URL or PATH is expected");
  const std::string& operand = args.Operands()[0];
  Target t;
  // The "://" alone decides which form is meant: an operand that has it must parse as a URL, one
  // without it is a PATH and needs --host.
  if (operand.find("://") != std::string::npos) {
    if (args.Has("host")) throw cli::UsageError("give a URL or --host with a PATH, not both");
    cli::WebUrl url;
    if (!cli::ParseWebUrl(operand, nullptr, &url)) throw cli::UsageError("not a URL: '" + operand + "'");
    if (url.scheme != "http" && url.scheme != "https")
      throw cli::UsageError("the URL's scheme '" + url.scheme + "' is not supported (http, https)");
    if (url.hasPassword)
      throw cli::UsageError("a password does not belong on the command line: use --password-file");
    t.scheme = url.scheme;
    t.host = url.host;
    const unsigned short defaultPort = url.scheme == "https" ? kHttpsPort : kHttpPort;
    t.port = static_cast<unsigned short>(args.Number("port", url.port != 0 ? url.port : defaultPort, 1, 65535));
    t.path = url.path;
    t.user = url.user;
    return t;
  }
  if (!args.Has("host")) throw cli::UsageError("a URL, or --host H with a PATH, is missing");
  cli::HostPort host = cli::ParseHostPort(args.Get("host"), "--host");
  t.host = host.host;
  // Same precedence as for a URL: --port, then the port written in --host, then 80.
  t.port = static_cast<unsigned short>(args.Number("port", host.port != 0 ? host.port : kHttpPort, 1, 65535));
  t.path = operand;
  return t;
}

// Tells whether a header with this name was given, ignoring case.
bool HasField(const std::vector<std::string>& headers, const char* name) {
  for (const std::string& h : headers) {
    size_t colon = h.find(':');
    // The comparison covers the text before the colon, and the name must end there as well.
    // "user-agent: x" has its colon at 10, where "User-Agent" ends, so it matches; "User: x" stops
    // at 4, where the name goes on with '-', so it does not.
    if (colon != std::string::npos && strncasecmp(h.c_str(), name, colon) == 0 && name[colon] == '\0')
      return true;
  }
  return false;
}

// One field per --header; a line break would let the text add fields (or a body) of its
// own. The command line's User-Agent and the POST's Content-Type come last, unless a
// --header gives its own.
std::string HeaderLines(const cli::Args& args, const char* contentType) {
  // A copy, because the default fields are appended to it below.
  std::vector<std::string> headers = args.All("header");
  for (const std::string& h : headers) {
    if (h.find_first_of("\r\n") != std::string::npos) throw cli::UsageError("--header takes one line");
    if (h.find(':') == std::string::npos) throw cli::UsageError("--header takes 'NAME: VALUE': '" + h + "'");
  }
  if (!HasField(headers, "User-Agent")) {
    // The check for line breaks follows for this value too, since it becomes a header line like
    // the others.
    std::string agent = args.Get("user-agent", std::string("orvnotify/") + GetORVNotifyFullVersion());
    if (agent.find_first_of("\r\n") != std::string::npos)
      throw cli::UsageError("--user-agent takes one line");
    headers.push_back("User-Agent: " + agent);
  }
  if (contentType != nullptr && !HasField(headers, "Content-Type"))
    headers.push_back(std::string("Content-Type: ") + contentType);
  // The separator goes between fields only, so two fields give "A: 1\r\nB: 2" with no line break
  // at the end.
  std::string lines;
  for (const std::string& h : headers) lines += (lines.empty() ? "" : "\r\n") + h;
  return lines;
}

// Everything that can fail as a usage error, including the header check, comes first; then
// passwords are fetched, the channel is set up, and the answer is reported as plain text or JSON.
int RunWeb(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  Target target = TargetOf(args);
  // --data and --post are two names for one thing and count once together; --data with --post-file
  // makes 2 and is refused.
  int bodies = (args.Has("data") || args.Has("post") ? 1 : 0) + (args.Has("post-file") ? 1 : 0) +
               (args.Has("json-data") ? 1 : 0);
  if (bodies > 1) throw cli::UsageError("give one of --data, --post-file and --json-data");
  std::string post;
  const char* contentType = nullptr;
  if (args.Has("json-data")) {
    post = args.Get("json-data");
    contentType = "application/json";
  } else if (bodies == 1) {
    // When both --data and --post are given, --data is the one used.
    post =
        args.Has("post-file") ? call.FileContents(args.Get("post-file")) : args.Get("data", args.Get("post"));
    contentType = "application/x-www-form-urlencoded";
  }
  bool isPost = bodies == 1;
  // An empty body is refused even when the option was given, for instance with an empty file.
  if (isPost && post.empty()) throw cli::UsageError("the POST data is empty");
  std::string headers = HeaderLines(args, contentType);
  // Needs the target's scheme and host, because the proxy taken from the environment depends on
  // both.
  cli::WebProxy proxy = cli::ChooseWebProxy(args, target.scheme, target.host);

  // --user takes precedence over a user name written in the URL.
  std::string user = args.Get("user", target.user);
  std::string password = call.Password("password-file", nullptr, user);
  std::string proxyPassword =
      proxy.hasPassword ? proxy.password : call.Password("proxy-password-file", nullptr, proxy.user);

  // Done before the channel exists, so the chosen certificates are in place when an https
  // connection is opened.
  call.TrustCertificates(args);
  // Zero-filled because the body is later read as a C string, up to the first zero byte.
  std::vector<char> body(kBodyBuffer, '\0');
  int length = kBodyBuffer;
  // What WebNotify does, through the channel object, which also tells the HTTP status.
  CWebChannel* channel = CORVNotify::EstabChannelWeb(target.host.c_str(), target.port,
                                                     user.empty() ? nullptr : user.c_str(), password.c_str(), 0);
  // There is no object to ask or release at this point, so the reason comes from the class-wide
  // GetError.
  if (channel == nullptr) return call.Finish(CORVNotify::GetError());
  channel->SetTLS(target.scheme == "https");
  if (channel->SetProxy(static_cast<PROXY_TYPE>(proxy.type), proxy.host.c_str(), proxy.port,
                        proxy.user.empty() ? nullptr : proxy.user.c_str(), proxyPassword.c_str()) == 1)
    channel->SetTimeout(call.TimeoutSeconds());
  // The buffer and length given here are used for the answer, so both must stay in place until
  // RecvResponse has returned. A GET passes a null body with size 0.
  channel->SendWebNotify(isPost ? WEB_METHOD_POST : WEB_METHOD_GET, target.path.c_str(), headers.c_str(),
                         isPost ? post.data() : nullptr, static_cast<unsigned>(post.size()), body.data(), &length);
  const int rc = channel->RecvResponse();
  // Read before Release, after which the channel must not be touched.
  const int status = channel->GetHttpStatus();
  channel->Release();
  // --json keeps the body of any answer, a refusal's too (its text says why); standard
  // output gets the body of a delivery only.
  std::string text = status > 0 ? std::string(body.data()) : std::string();
  // A status above 0 means that the server answered; without one there is no status to report and
  // the text stays empty.
  if (status > 0) call.Extras().Add("http_status", status);
  if (rc == ORV_WEB_BODY_CUT) call.Extras().AddBool("body_cut", true);
  // With --json the body goes into the result object and never straight to standard output, which
  // would break the JSON. Otherwise a shortened body is still printed, as it belongs to a
  // delivered request.
  if (call.Json())
    call.Extras().Add("body", text);
  else if (rc == 0 || rc == ORV_WEB_BODY_CUT)
    std::fwrite(text.data(), 1, text.size(), stdout);
  return call.Finish(rc);
}

// Unlike a zero default, kDefaultTimeout gives this command a time limit even when none is asked
// for; RunWeb picks it up through TimeoutSeconds.
const cli::Command kCommand{
    "web",
    "an HTTP GET or POST to a web server",
    "[options] URL\n       orvnotify web --host HOST[:PORT] [options] PATH",
    "Sends one HTTP request to URL (http:// or https://[USER@]HOST[:PORT]/PATH) or to\n"
    "--host and prints the body of the answer; https checks the server's certificate.\n"
    "Exit status 0 for a 2xx answer (also when the body had to be cut), 7 for another\n"
    "status. Without --proxy the proxy comes from\n"
    "http_proxy (https_proxy for https) or all_proxy unless no_proxy names the host.\n",
    {{"host", 0, "HOST[:PORT]", "the web server (name, address or [IPV6]:PORT), with PATH"},
     {"port", 0, "PORT", "its port (default 80, 443 for https, or the URL's)"},
     {"data", 'd', "DATA", "POST DATA as a form (application/x-www-form-urlencoded)"},
     {"post", 0, "DATA", "the same as --data"},
     {"post-file", 0, "FILE", "POST the contents of FILE as a form (- reads standard input)"},
     {"json-data", 0, "JSON", "POST JSON (application/json)"},
     {"header", 'H', "'NAME: VALUE'", "one extra header field (repeatable; no line breaks)"},
     {"user-agent", 'A', "TEXT", "the User-Agent field (default orvnotify/VERSION)"},
     {"user", 'u', "USER", "server user name (Basic, Digest or NTLM; DOMAIN\\user)"},
     {"password-file", 0, "FILE",
      "the server password: the first line of FILE (- reads standard\ninput); else asked for on a terminal"},
     {"proxy", 'x', "URL",
      "socks4://, socks5:// or http://[USER@]HOST[:PORT] (port 1080\n"
      "by default); or socks4|socks5|http with --proxy-host, --proxy-port"},
     {"proxy-host", 0, "HOST", "where the proxy listens (with --proxy KIND)"},
     {"proxy-port", 0, "PORT", "the proxy's port (with --proxy KIND)"},
     {"proxy-user", 0, "USER", "proxy user name (socks5, http)"},
     {"proxy-password-file", 0, "FILE", "the proxy password: the first line of FILE"},
     {"cacert", 0, "FILE", "trust the CA certificates in FILE (PEM) for https instead of the\nsystem store"}},
    kDefaultTimeout,
    RunWeb};
// Adds the command at program start; it depends on kCommand above being initialised first.
const cli::Registration kRegistration(kCommand);

}  // namespace
