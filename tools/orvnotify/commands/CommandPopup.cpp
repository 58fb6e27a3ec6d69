// orvnotify popup: one messenger-service pop-up to a computer name or a dotted IPv4
// address (NetBIOS name service on UDP 137, session service on TCP 139).
#include <cstdio>
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "RequestRun.hpp"

namespace {

// Sends one text through the library's popup channel. RunPopup checks the arguments, lets
// ChannelRequest build the request, delivers it and reports the size and the result; kCommand
// describes the command and kRegistration makes it known to the program.
int RunPopup(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  if (!args.Has("to")) throw cli::UsageError("--to NAME|ADDRESS is missing");
  const std::vector<std::string>& operands = args.Operands();
  // No operand and too many get different messages; an empty TEXT still counts as one operand.
  if (operands.size() != 1)
    throw cli::UsageError(operands.empty() ? "TEXT or - is missing" : "one TEXT (or -) only");
  const nlohmann::json request = cli::ChannelRequest("popup", call);
  // Taken from the request rather than from the operand, which may be just "-".
  const std::string text = request.value("body", std::string());
  const int rc = cli::DeliverRequest(request)["code"];
  call.Extras().Add("bytes", static_cast<long long>(text.size()));
  // The plain line would spoil JSON output, and a failure is left to Finish.
  if (rc == 0 && !call.Quiet() && !call.Json())
    std::printf("popup: delivered %zu bytes to %s\n", text.size(), args.Get("to").c_str());
  return call.Finish(rc);
}

const cli::Command kCommand{
    "popup",
    "messenger-service pop-up over NetBIOS and SMB",
    "--to NAME|ADDRESS [--from SENDER] TEXT|-",
    "Sends TEXT (1 to 1600 bytes; - reads standard input) as a messenger-service\n"
    "pop-up. A dotted IPv4 receiver is asked for its NetBIOS name first (UDP port\n"
    "137); a computer name (letters, digits, - and _) is called as it stands. The\n"
    "message goes over a NetBIOS session on TCP port 139.\n",
    cli::ChannelOptions("popup"),
    cli::ChannelTimeout("popup"),
    RunPopup};
const cli::Registration kRegistration(kCommand);

}  // namespace
