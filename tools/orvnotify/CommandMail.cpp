// orvnotify mail: one e-mail message through an SMTP server, the mail request of the
// library (its options are that request's fields).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Command.hpp"
#include "Invocation.hpp"
#include "MailProgress.hpp"
#include "RequestRun.hpp"
#include "orvnotify/orvnotify.h"

namespace {

constexpr unsigned long kSubmissionsPort = 465;  // implicit TLS (RFC 8314 7.3)

// The first attachment that cannot be opened for reading, to name in the error line.
std::string FirstUnreadable(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return file;
    std::fclose(f);
  }
  return "";
}

int RunMail(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  if (args.Operands().size() > 1) throw cli::UsageError("one MESSAGE at most");
  nlohmann::json request = cli::ChannelRequest("mail", call);
  // Port 465 given alone means implicit TLS; a bare --tls means STARTTLS.
  if (!request.contains("tls") && request.contains("port") && request["port"] == std::to_string(kSubmissionsPort))
    request["tls"] = "implicit";
  const std::string user = args.Get("user");
  const std::string auth = args.Get("auth", user.empty() ? "none" : "login");
  cli::ReadSecret(call, &request, "password", user, "ORVNOTIFY_MAIL_PASSWORD", auth != "none" && !user.empty());

  unsigned long long attached = cli::EncodedAttachmentBytes(args.All("attach"));
  const size_t messageSize = request.contains("body") ? request["body"].get<std::string>().size() : 0;
  if (attached > cli::kProgressThreshold && ::isatty(STDERR_FILENO) == 1)
    call.FollowTrace(cli::MailProgressBar(attached + messageSize));
  const nlohmann::json outcome = cli::DeliverRequest(request);
  const int rc = outcome["code"];
  const std::string detail = outcome.value("detail", std::string());
  const std::string prefix = "refused recipients: ";
  const std::string recipients = detail.compare(0, prefix.size(), prefix) == 0 ? detail.substr(prefix.size()) : "";
  const std::string reply = outcome.value("answer", std::string());
  call.Extras().Add("refused", recipients);
  if (!reply.empty()) call.Extras().Add("server_reply", reply);
  // What the error line names: the unreadable attachment, the address over the limits,
  // or the option that would have let the login happen.
  const std::string named = rc == ORV_MAIL_FILE_FAILED         ? FirstUnreadable(args.All("attach"))
                            : rc == ORV_MAIL_ADDRESS_TOO_LONG ? recipients
                            : rc == ORV_MAIL_AUTH_NEEDS_TLS   ? "use --tls starttls"
                                                              : "";
  int status = call.Finish(rc, outcome.value("partial", false) ? cli::kExitPartial : cli::ExitStatusFor(rc), named);
  if (rc != ORV_OK && rc != ORV_MAIL_ADDRESS_TOO_LONG && !recipients.empty())
    call.Note("refused recipients: " + recipients);
  if (rc != ORV_OK && !reply.empty()) call.Note("server said: " + reply);
  return status;
}

const cli::Command kCommand{
    "mail",
    "send an e-mail message through an SMTP server",
    "--server HOST[:PORT] --from F --to T [options] [MESSAGE|-]",
    "Sends one e-mail message in one SMTP session. MESSAGE is the text (- reads standard\n"
    "input; none sends an empty text).\n",
    cli::ChannelOptions("mail"),
    cli::ChannelTimeout("mail"),
    RunMail};
const cli::Registration kRegistration(kCommand);

}  // namespace
