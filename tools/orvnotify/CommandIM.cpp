// orvnotify im: one instant message to MSN, ICQ or AIM users through
// SendInstantMessageEx, directly or through a SOCKS 4/5 proxy (MSN also through an HTTP
// proxy, which carries only its Passport login), logging in and out for the call.
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// Seconds, used when --timeout is not given.
constexpr int kDefaultTimeout = 30;

// Exact lower-case names only. The result also decides which proxies ProxyType accepts, so it has
// to be known before --proxy is interpreted.
int Network(const std::string& name) {
  if (name == "msn") return IM_MSN;
  if (name == "icq") return IM_ICQ;
  if (name == "aim") return IM_AIM;
  throw cli::UsageError("--network takes msn, icq or aim");
}

// An absent --charset arrives as an empty string and selects the same value as "ascii".
int Charset(const std::string& name) {
  if (name.empty() || name == "ascii") return MUL_US_ASCII;
  if (name == "gbk") return MUL_GBK;
  if (name == "big5") return MUL_BIG5;
  if (name == "shift_jis") return MUL_SHIFT_JIS;
  if (name == "korean") return MUL_KOREAN;
  throw cli::UsageError("--charset takes ascii, gbk, big5, shift_jis or korean");
}

// HTTP is accepted for MSN alone, because that proxy carries only the Passport login. The error
// text is chosen by network too, so a user of ICQ or AIM who asks for http learns why it was
// refused.
int ProxyType(const std::string& kind, int network) {
  if (kind == "socks4") return PROXY_SOCKS4;
  if (kind == "socks5") return PROXY_SOCKS5;
  if (kind == "http" && network == IM_MSN) return PROXY_HTTP;
  throw cli::UsageError(network == IM_MSN ? "--proxy takes socks4, socks5 or http"
                                          : "--proxy takes socks4 or socks5 (http only with --network msn)");
}

// Validates the options before asking for a password or reading the message, so a usage error does
// not cost the user a prompt or consume standard input. One library call then does the login, the
// sending and the logout.
int RunIM(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  if (!args.Has("network")) throw cli::UsageError("--network msn|icq|aim is missing");
  if (!args.Has("from")) throw cli::UsageError("--from ACCOUNT is missing");
  if (!args.Has("to")) throw cli::UsageError("--to LIST is missing");
  if (args.Operands().size() != 1) throw cli::UsageError("exactly one MESSAGE (or -) is expected");
  int network = Network(args.Get("network"));
  int charset = Charset(args.Get("charset"));
  // The default 0 lies outside the accepted range 1..65535 and so stands for "not given". It is
  // passed on as 0, and the help text names the port used then for each network.
  unsigned long port = args.Number("port", 0, 1, 65535);
  int proxyType = args.Has("proxy") ? ProxyType(args.Get("proxy"), network) : PROXY_NONE;
  unsigned long proxyPort = args.Number("proxy-port", 0, 1, 65535);
  // proxyPort is 0 only when --proxy-port was absent, since the option itself takes nothing below
  // 1. For example, --proxy socks5 --proxy-host localhost without a port is refused here.
  if (proxyType != PROXY_NONE && (!args.Has("proxy-host") || proxyPort == 0))
    throw cli::UsageError("--proxy needs --proxy-host and --proxy-port");
  std::string from = args.Get("from");
  std::string password = call.Password("password-file", "ORVNOTIFY_IM_PASSWORD", from);
  std::string proxyUser = args.Get("proxy-user");
  // A proxy password is obtained only when there is a proxy user, so an anonymous proxy causes no
  // prompt. The null argument stands where the account's password has its environment variable:
  // there is none for the proxy.
  std::string proxyPassword =
      proxyUser.empty() ? std::string() : call.Password("proxy-password-file", nullptr, proxyUser);
  std::string text = call.Message(args.Operands()[0]);
  std::string server = args.Get("server");

  // The strings from options are passed as pointers; temporaries made in this argument list live
  // until the call returns. Both casts to unsigned short are lossless because the ports were
  // limited to 65535.
  int rc = SendInstantMessageEx(network, from.c_str(), password.c_str(), args.Get("to").c_str(), text.c_str(),
                                proxyType, args.Get("proxy-host").c_str(), static_cast<unsigned short>(proxyPort),
                                proxyUser.c_str(), proxyPassword.c_str(), charset, 0, call.TimeoutSeconds(),
                                server.empty() ? nullptr : server.c_str(), static_cast<unsigned short>(port));
  return call.Finish(rc);
}

// The option names here must match the strings RunIM looks up, and a name that takes no argument
// has a null third field. The common options are added by the dispatcher and must not appear.
const cli::Command kCommand{
    "im",
    "an instant message to MSN, ICQ or AIM users",
    "--network msn|icq|aim --from ACCOUNT --to LIST [options] MESSAGE|-",
    "Logs in as ACCOUNT, sends MESSAGE (UTF-8) to each name of LIST (separated by ';',\n"
    "each on the account's contact list) and logs out. The login server is --server,\n"
    "else ORVNOTIFY_MSN_SERVER or ORVNOTIFY_OSCAR_SERVER, else the network's own. Exit status 0 when every name\n"
    "received the message.\n",
    {{"network", 0, "msn|icq|aim", "the network"},
     {"from", 0, "ACCOUNT", "the account that sends (an ICQ number or an AIM screen name)"},
     {"to", 0, "LIST", "the receivers, separated by ';'"},
     {"server", 0, "HOST", "the login server"},
     {"port", 0, "PORT", "its port (default 1863 for MSN, 5190 for ICQ and AIM)"},
     {"password-file", 0, "FILE",
      "the password: the first line of FILE (- reads standard input); else\nORVNOTIFY_IM_PASSWORD, else asked for on a terminal"},
     {"charset", 0, "ascii|gbk|big5|shift_jis|korean", "the code page the text is sent in (default: as given)"},
     {"proxy", 0, "socks4|socks5|http",
      "go through a SOCKS proxy; http (MSN only) carries just the Passport login"},
     {"proxy-host", 0, "HOST", "where the proxy listens"},
     {"proxy-port", 0, "PORT", "the proxy's port"},
     {"proxy-user", 0, "USER", "SOCKS 5 or HTTP proxy user name"},
     {"proxy-password-file", 0, "FILE", "the proxy password: the first line of FILE"}},
    kDefaultTimeout,
    RunIM};
// Follows kCommand because initialization within a file runs from top to bottom.
const cli::Registration kRegistration(kCommand);

}  // namespace
