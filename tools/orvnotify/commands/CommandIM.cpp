// orvnotify im: one instant message to MSN, ICQ or AIM users through
// SendInstantMessageEx, directly or through a SOCKS 4/5 proxy (MSN also through an HTTP
// proxy, which carries only its Passport login), logging in and out for the call.
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "RequestRun.hpp"

namespace {

int RunIM(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  if (!args.Has("network")) throw cli::UsageError("--network msn|icq|aim is missing");
  if (!args.Has("from")) throw cli::UsageError("--from ACCOUNT is missing");
  if (!args.Has("to")) throw cli::UsageError("--to LIST is missing");
  if (args.Operands().size() != 1) throw cli::UsageError("exactly one MESSAGE (or -) is expected");
  nlohmann::json request = cli::ChannelRequest("im", call);
  cli::ReadSecret(call, &request, "password", args.Get("from"), "ORVNOTIFY_IM_PASSWORD", true);
  const std::string proxyUser = args.Get("proxy-user");
  cli::ReadSecret(call, &request, "proxy_password", proxyUser, nullptr, !proxyUser.empty());
  return call.Finish(cli::DeliverRequest(request)["code"]);
}

const cli::Command kCommand{
    "im",
    "an instant message to MSN, ICQ or AIM users",
    "--network msn|icq|aim --from ACCOUNT --to LIST [options] MESSAGE|-",
    "Logs in as ACCOUNT, sends MESSAGE (UTF-8) to each name of LIST (separated by ';',\n"
    "each on the account's contact list) and logs out. The login server is --server,\n"
    "else ORVNOTIFY_MSN_SERVER or ORVNOTIFY_OSCAR_SERVER, else the network's own. Exit status 0 when every name\n"
    "received the message.\n",
    cli::ChannelOptions("im"),
    cli::ChannelTimeout("im"),
    RunIM};
const cli::Registration kRegistration(kCommand);

}  // namespace
