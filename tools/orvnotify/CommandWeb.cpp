// orvnotify web: one HTTP GET or POST to --host through WebNotify, optionally through a
// SOCKS 4/5 or HTTP proxy and with server credentials; the body goes to standard output.
#include <getopt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Cli.hpp"
#include "orvnotify/orvnotify.h"

namespace {

const char kChannel[] = "web";
const int kBodyBuffer = 65536;

void PrintWebHelp() {
  std::printf(
      "Usage: orvnotify web --host H [options] PATH\n\n"
      "Sends one HTTP request to H and prints the body of the answer. Exit status 0 for\n"
      "a 2xx answer (also when the body had to be cut).\n\n"
      "  --host H                 the web server (name or address)\n"
      "  --port P                 its port (default 80)\n"
      "  --post DATA              POST DATA instead of a GET\n"
      "  --post-file F            POST the contents of file F\n"
      "  --header 'Name: value'   an extra header line (repeatable)\n"
      "  --user U                 server user name (Basic, Digest or NTLM; DOMAIN\\user)\n"
      "  --password-file F        the server password: the first line of F\n"
      "  --proxy socks4|socks5|http  go through a proxy\n"
      "  --proxy-host H, --proxy-port P  where the proxy listens\n"
      "  --proxy-user U           proxy user name (socks5, http)\n"
      "  --proxy-password-file F  the proxy password: the first line of F\n"
      "  --timeout S              seconds (default 30)\n"
      "  --trace FILE             write the trace log to FILE\n"
      "  --level N                trace level 1..3 (default 3 with --trace)\n"
      "  --help                   this text\n");
}

bool ReadWholeFile(const std::string& path, std::string* data) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data->append(buffer, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

int RunWeb(int argc, char** argv) {
  enum {
    kHost = 1, kPort, kPost, kPostFile, kHeader, kUser, kPasswordFile, kProxy, kProxyHost, kProxyPort, kProxyUser,
    kProxyPasswordFile, kTimeout, kTrace, kLevel, kHelp
  };
  static const option kOptions[] = {{"host", required_argument, nullptr, kHost},
                                    {"port", required_argument, nullptr, kPort},
                                    {"post", required_argument, nullptr, kPost},
                                    {"post-file", required_argument, nullptr, kPostFile},
                                    {"header", required_argument, nullptr, kHeader},
                                    {"user", required_argument, nullptr, kUser},
                                    {"password-file", required_argument, nullptr, kPasswordFile},
                                    {"proxy", required_argument, nullptr, kProxy},
                                    {"proxy-host", required_argument, nullptr, kProxyHost},
                                    {"proxy-port", required_argument, nullptr, kProxyPort},
                                    {"proxy-user", required_argument, nullptr, kProxyUser},
                                    {"proxy-password-file", required_argument, nullptr, kProxyPasswordFile},
                                    {"timeout", required_argument, nullptr, kTimeout},
                                    {"trace", required_argument, nullptr, kTrace},
                                    {"level", required_argument, nullptr, kLevel},
                                    {"help", no_argument, nullptr, kHelp},
                                    {nullptr, 0, nullptr, 0}};
  std::string host, post, user, password, proxyHost, proxyUser, proxyPassword, traceFile, headers;
  bool isPost = false;
  unsigned long port = 80, proxyPort = 0, timeout = 30, level = 0;
  int proxyType = PROXY_NONE;
  opterr = 0;
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
    switch (c) {
      case kHost:
        host = optarg;
        break;
      case kPort:
        if (!cli::ParseUnsigned(optarg, 65535, &port) || port == 0) return cli::Usage(kChannel, "--port takes 1..65535");
        break;
      case kPost:
        post = optarg;
        isPost = true;
        break;
      case kPostFile:
        if (!ReadWholeFile(optarg, &post)) return cli::Usage(kChannel, std::string("cannot read ") + optarg);
        isPost = true;
        break;
      case kHeader:
        if (!headers.empty()) headers += "\r\n";
        headers += optarg;
        break;
      case kUser:
        user = optarg;
        break;
      case kPasswordFile:
        if (!cli::ReadSecretFile(optarg, &password)) return cli::Usage(kChannel, std::string("cannot read ") + optarg);
        break;
      case kProxy: {
        std::string kind = optarg;
        if (kind == "socks4") proxyType = PROXY_SOCKS4;
        else if (kind == "socks5") proxyType = PROXY_SOCKS5;
        else if (kind == "http") proxyType = PROXY_HTTP;
        else return cli::Usage(kChannel, "--proxy takes socks4, socks5 or http");
        break;
      }
      case kProxyHost:
        proxyHost = optarg;
        break;
      case kProxyPort:
        if (!cli::ParseUnsigned(optarg, 65535, &proxyPort) || proxyPort == 0)
          return cli::Usage(kChannel, "--proxy-port takes 1..65535");
        break;
      case kProxyUser:
        proxyUser = optarg;
        break;
      case kProxyPasswordFile:
        if (!cli::ReadSecretFile(optarg, &proxyPassword))
          return cli::Usage(kChannel, std::string("cannot read ") + optarg);
        break;
      case kTimeout:
        if (!cli::ParseUnsigned(optarg, 86400, &timeout)) return cli::Usage(kChannel, "--timeout takes 0..86400");
        break;
      case kTrace:
        traceFile = optarg;
        break;
      case kLevel:
        if (!cli::ParseUnsigned(optarg, 3, &level)) return cli::Usage(kChannel, "--level takes 0..3");
        break;
      case kHelp:
        PrintWebHelp();
        return cli::kExitOk;
      default:
        return cli::Usage(kChannel, std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  cli::ApplyTraceOptions(traceFile, static_cast<int>(level));
  if (host.empty()) return cli::Usage(kChannel, "--host H is missing");
  if (optind != argc - 1) return cli::Usage(kChannel, "exactly one PATH is expected");
  if (proxyType != PROXY_NONE && (proxyHost.empty() || proxyPort == 0))
    return cli::Usage(kChannel, "--proxy needs --proxy-host and --proxy-port");
  if (isPost && post.empty()) return cli::Usage(kChannel, "the POST data is empty");

  std::vector<char> body(kBodyBuffer, '\0');
  int length = kBodyBuffer;
  int rc = WebNotify(host.c_str(), static_cast<unsigned short>(port), 0, isPost ? WEB_METHOD_POST : WEB_METHOD_GET,
                     argv[optind], proxyType, proxyHost.c_str(), static_cast<unsigned short>(proxyPort),
                     proxyUser.empty() ? nullptr : proxyUser.c_str(), proxyPassword.c_str(),
                     user.empty() ? nullptr : user.c_str(), password.c_str(), body.data(), &length,
                     headers.empty() ? nullptr : headers.c_str(), isPost ? post.data() : nullptr,
                     static_cast<unsigned>(post.size()), static_cast<int>(timeout));
  if (rc == 0 || rc == ORV_WEB_BODY_CUT) {
    std::fwrite(body.data(), 1, std::char_traits<char>::length(body.data()), stdout);
    return cli::kExitOk;
  }
  return cli::Fail(kChannel, rc);
}

const cli::Registration kRegistration({kChannel, "an HTTP GET or POST to a web server", RunWeb});

}  // namespace
