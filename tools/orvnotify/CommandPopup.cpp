// orvnotify popup: one messenger-service pop-up to a computer name or a dotted IPv4
// address (NetBIOS name service on UDP 137, session service on TCP 139).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "orvnotify/CWMSSender.hpp"

namespace {

// Sends one pop-up message: RunPopup checks the receiver and the single text, settles the sender
// and passes them to a CWMSSender, whose result decides the exit status. HostName supplies the
// sender when --from is absent or empty.
std::string HostName() {
  char name[256] = {};
  // The buffer starts zeroed and its last byte is held back, so even a cut name ends in a null.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "orvnotify";
  std::string host = name;
  host = host.substr(0, host.find('.'));
  // Keeps to the 30 characters allowed for a sender. By now "db1.example.org" has become "db1"; a
  // name without a dot stays whole, since find then returns npos.
  return host.substr(0, 30);
}

int RunPopup(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  if (!args.Has("to")) throw cli::UsageError("--to NAME|ADDRESS is missing");
  const std::vector<std::string>& operands = args.Operands();
  if (operands.size() != 1)
    throw cli::UsageError(operands.empty() ? "TEXT or - is missing" : "one TEXT (or -) only");
  std::string to = args.Get("to");
  std::string from = args.Get("from");
  if (from.empty()) from = HostName();
  std::string text = call.Message(operands[0]);
  CWMSSender sender;
  // The length goes along with the text, so it is the byte count, not a character count, that has
  // to fit the limit.
  int rc = sender.SendMessageA(to.c_str(), from.c_str(), text.data(), static_cast<unsigned int>(text.size()));
  // Recorded whatever the result, so a failed send reports the size as well.
  call.Extras().Add("bytes", static_cast<long long>(text.size()));
  if (rc == 0 && !call.Quiet() && !call.Json())
    std::printf("popup: delivered %zu bytes to %s\n", text.size(), to.c_str());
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
    {{"to", 't', "NAME|ADDRESS", "receiver, 1 to 15 characters (not 127.0.0.1 or localhost)"},
     {"from", 'f', "SENDER", "sender's name, 1 to 30 characters (default: this host's name)"}},
    0,
    RunPopup};
const cli::Registration kRegistration(kCommand);

}  // namespace
