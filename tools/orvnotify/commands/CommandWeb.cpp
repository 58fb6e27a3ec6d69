// orvnotify web: one HTTP GET or POST, the web request of the library, to a URL or to
// --host and a PATH, directly or through a SOCKS 4/5 or HTTP proxy (--proxy, else the
// environment as curl reads it); the body of the answer goes to standard output.
#include <cstdio>
#include <string>
#include <vector>

#include "Command.hpp"
#include "HostPort.hpp"
#include "Invocation.hpp"
#include "RequestRun.hpp"
#include "WebProxy.hpp"
#include "WebUrl.hpp"
#include "orvnotify/orvnotify.h"

namespace {

constexpr unsigned short kHttpPort = 80;
constexpr unsigned short kHttpsPort = 443;

// "http://host:port/path" from URL, or from --host and PATH; --port replaces the port.
// The user of USER@ comes back in *user.
std::string TargetUrl(const cli::Args& args, std::string* user, std::string* scheme, std::string* host) {
  if (args.Operands().size() != 1) throw cli::UsageError("exactly one URL or PATH is expected");
  const std::string& operand = args.Operands()[0];
  cli::WebUrl url;
  std::string path;
  if (operand.find("://") != std::string::npos) {
    if (args.Has("host")) throw cli::UsageError("give a URL or --host with a PATH, not both");
    if (!cli::ParseWebUrl(operand, nullptr, &url)) throw cli::UsageError("not a URL: '" + operand + "'");
    if (url.scheme != "http" && url.scheme != "https")
      throw cli::UsageError("the URL's scheme '" + url.scheme + "' is not supported (http, https)");
    if (url.hasPassword) throw cli::UsageError("a password does not belong on the command line: use --password-file");
    path = url.path;
  } else {
    if (!args.Has("host")) throw cli::UsageError("a URL, or --host H with a PATH, is missing");
    const cli::HostPort hostPort = cli::ParseHostPort(args.Get("host"), "--host");
    url.scheme = "http";
    url.host = hostPort.host;
    url.port = hostPort.port;
    path = operand;
  }
  const unsigned short defaultPort = url.scheme == "https" ? kHttpsPort : kHttpPort;
  const auto port = static_cast<unsigned short>(args.Number("port", url.port != 0 ? url.port : defaultPort, 1, 65535));
  *user = url.user;
  *scheme = url.scheme;
  *host = url.host;
  const std::string shownHost = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  return url.scheme + "://" + shownHost + (port != defaultPort ? ":" + std::to_string(port) : "") +
         (path.empty() || path[0] != '/' ? "/" + path : path);
}

const char* ProxyKind(int type) {
  switch (type) {
    case PROXY_SOCKS4:
      return "socks4";
    case PROXY_SOCKS5:
      return "socks5";
    case PROXY_HTTP:
      return "http";
    default:
      return nullptr;
  }
}

int RunWeb(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  std::string urlUser, scheme, host;
  const std::string url = TargetUrl(args, &urlUser, &scheme, &host);
  nlohmann::json request = cli::ChannelRequest("web", call, {"proxy"});
  request["url"] = url;
  if (request.contains("post") && request.contains("data")) throw cli::UsageError("give one of --data and --post");
  const cli::WebProxy proxy = cli::ChooseWebProxy(args, scheme, host);
  if (const char* kind = ProxyKind(proxy.type)) {
    request["proxy"] = kind;
    request["proxy_host"] = proxy.host;
    request["proxy_port"] = proxy.port;
    if (!proxy.user.empty()) request["proxy_user"] = proxy.user;
    if (proxy.hasPassword) request["proxy_password"] = proxy.password;
  }
  if (!request.contains("user") && !urlUser.empty()) request["user"] = urlUser;
  const std::string user = request.value("user", std::string());
  cli::ReadSecret(call, &request, "password", user, nullptr, !user.empty());
  cli::ReadSecret(call, &request, "proxy_password", proxy.user, nullptr, !proxy.user.empty() && !proxy.hasPassword);
  cli::ReadSecret(call, &request, "bearer", "", nullptr, false);
  if (request.contains("post_file") && request["post_file"] == "-") {
    request["data_binary"] = call.FileContents("-");
    request.erase("post_file");
  }
  for (const char* field : {"data", "post", "json_data", "data_binary"}) {
    if (!request.contains(field)) continue;
    const std::string value = request[field];
    if (value.empty() || value == "@") throw cli::UsageError("the POST data is empty");
    if (value == "@-") request[field] = "@/dev/stdin";
  }

  const nlohmann::json outcome = cli::DeliverRequest(request);
  const int rc = outcome["code"];
  const std::string text = outcome.value("answer", std::string());
  if (outcome.value("status", 0) > 0) call.Extras().Add("http_status", outcome.value("status", 0));
  if (rc == ORV_WEB_BODY_CUT) call.Extras().AddBool("body_cut", true);
  // --json keeps the body of any answer, a refusal's too (its text says why); standard
  // output gets the body of a delivery only.
  if (call.Json())
    call.Extras().Add("body", text);
  else if (rc == 0 || rc == ORV_WEB_BODY_CUT)
    std::fwrite(text.data(), 1, text.size(), stdout);
  return call.Finish(rc);
}

const cli::Command kCommand{
    "web",
    "an HTTP GET or POST to a web server",
    "[options] URL\n       orvnotify web --host HOST[:PORT] [options] PATH",
    "Sends one HTTP request to URL (http:// or https://[USER@]HOST[:PORT]/PATH) or to\n"
    "--host and prints the body of the answer; https checks the server's certificate.\n"
    "Exit status 0 for a 2xx answer (also when the body had to be cut), 7 for another\n"
    "status. Without --proxy the proxy comes from\n"
    "http_proxy (https_proxy for https) or all_proxy unless no_proxy names the host.\n",
    cli::ChannelOptions("web",
                        {{"host", 0, "HOST[:PORT]", "the web server (name, address or [IPV6]:PORT), with PATH"},
                         {"port", 0, "PORT", "its port (default 80, 443 for https, or the URL's)"},
                         {"proxy", 'x', "URL",
                          "socks4://, socks5:// or http://[USER@]HOST[:PORT] (port 1080\n"
                          "by default); or socks4|socks5|http with --proxy-host, --proxy-port"}},
                        {"proxy"}),
    cli::ChannelTimeout("web"),
    RunWeb};
const cli::Registration kRegistration(kCommand);

}  // namespace
