// orvnotify mail: one e-mail message through an SMTP server, the mail request of the
// library (its options are that request's fields).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Command.hpp"
#include "Invocation.hpp"
#include "MailProgress.hpp"
#include "OAuthTokenOptions.hpp"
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
  // A password is asked for by the mechanisms that use one: auto means OAuth2 when a
  // token source is given.
  bool tokenSource = false;
  for (const char* option : {"oauth-token-file", "oauth-token-env", "oauth-token-command", "oauth-token-url",
                             "oauth-provider"})
    tokenSource = tokenSource || args.Has(option);
  const std::string auth = args.Get("auth", user.empty() ? "none" : "auto");
  const bool oauth = auth == "xoauth2" || auth == "oauthbearer" || (auth == "auto" && tokenSource);
  // The token file stays a reference: the mail object reads it (and its "-").
  if (cli::QueueMode()) cli::ReadSecret(call, &request, "oauth_token", user, nullptr, false);
  // A grant's endpoint is reached through the proxy the environment names for it.
  const std::string tokenUrl = request.value("oauth_token_url", std::string());
  if (!tokenUrl.empty() && !cli::QueueMode()) {
    const cli::WebProxy proxy = cli::EndpointProxy(args, tokenUrl);
    if (proxy.type != PROXY_NONE) {
      const char* scheme = proxy.type == PROXY_SOCKS4 ? "socks4" : proxy.type == PROXY_SOCKS5 ? "socks5" : "http";
      request["oauth_proxy"] = std::string(scheme) + "://" + (proxy.user.empty() ? "" : proxy.user + (proxy.hasPassword ? ":" + proxy.password : "") + "@") +
                               proxy.host + ":" + std::to_string(proxy.port);
    }
  }
  cli::ReadSecret(call, &request, "password", user, "ORVNOTIFY_MAIL_PASSWORD", !user.empty() && auth != "none" && !oauth);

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
  // the option that would have let the login happen, or a token endpoint's failure (no
  // server was asked).
  const bool tokenFailure = oauth && rc != ORV_OK && !detail.empty() && recipients.empty();
  const std::string named = rc == ORV_MAIL_FILE_FAILED         ? FirstUnreadable(args.All("attach"))
                            : rc == ORV_MAIL_ADDRESS_TOO_LONG ? recipients
                            : rc == ORV_MAIL_AUTH_NEEDS_TLS   ? "use --tls starttls"
                            : tokenFailure                    ? detail
                                                              : "";
  int status = call.Finish(rc, outcome.value("partial", false) ? cli::kExitPartial : cli::ExitStatusFor(rc), named);
  if (rc != ORV_OK && rc != ORV_MAIL_ADDRESS_TOO_LONG && !recipients.empty())
    call.Note("refused recipients: " + recipients);
  if (rc != ORV_OK && !reply.empty() && !tokenFailure) call.Note("server said: " + reply);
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
