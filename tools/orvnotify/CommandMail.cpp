// orvnotify mail: one e-mail message through an SMTP server (SendEMailEx, or
// SendEMailSecure with --tls starttls|implicit or on port 465, or SendEMailOAuth for the
// XOAUTH2 and OAUTHBEARER logins).
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Command.hpp"
#include "HostPort.hpp"
#include "Invocation.hpp"
#include "MailProgress.hpp"
#include "OAuthTokenOptions.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// Consulted for the password when --password-file does not supply it; the help text of that option
// names the same variable, so the two must change together.
const char kPasswordVariable[] = "ORVNOTIFY_MAIL_PASSWORD";
constexpr unsigned short kSmtpPort = 25;
constexpr unsigned short kSubmissionsPort = 465;  // implicit TLS (RFC 8314 7.3)
constexpr int kDefaultTimeout = 15;

// "auto" is an OAuth2 login when a token source is given (the mechanism the server
// offers), else LOGIN.
ORV_AuthMethod ParseAuth(const std::string& name, bool tokenGiven) {
  struct {
    const char* name;
    ORV_AuthMethod method;
  } const kNames[] = {{"none", AUTH_NONE},       {"login", AUTH_LOGIN},         {"plain", AUTH_PLAIN},
                      {"cram-md5", AUTH_CRAM_MD5}, {"xoauth2", AUTH_XOAUTH2}, {"oauthbearer", AUTH_OAUTHBEARER}};
  if (name == "auto") return tokenGiven ? AUTH_OAUTH_AUTO : AUTH_LOGIN;
  for (const auto& n : kNames)
    if (name == n.name) return n.method;
  throw cli::UsageError("--auth takes auto, none, login, plain, cram-md5, xoauth2 or oauthbearer");
}

bool IsOAuth(ORV_AuthMethod method) {
  return method == AUTH_XOAUTH2 || method == AUTH_OAUTHBEARER || method == AUTH_OAUTH_AUTO;
}

// SMTP lines end in CR LF (RFC 5321 2.3.8); text from a terminal or a file ends in LF.
std::string WithCrLf(const std::string& text) {
  std::string message;
  for (size_t i = 0; i < text.size(); ++i) {
    // Adds a CR only where one is lacking, so text that already has CR LF is not doubled:
    // "a\nb\r\nc" becomes "a\r\nb\r\nc". The test for i == 0 keeps text[i - 1] within the string
    // when the text starts with a newline.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) message += '\r';
    message += text[i];
  }
  return message;
}

// --tls, or implicit TLS for port 465 given alone.
ORV_MailSecurity ParseSecurity(const cli::Args& args, unsigned long port) {
  // The port is the effective one, so 465 written in --server HOST:465 selects implicit TLS just
  // as --port 465 does. An explicit --tls wins over the port, which means that --tls none on 465
  // stays plain.
  if (!args.Has("tls")) return port == kSubmissionsPort ? ORV_MAIL_TLS : ORV_MAIL_PLAIN;
  const std::string mode = args.Get("tls");
  if (mode == "none") return ORV_MAIL_PLAIN;
  if (mode == "starttls") return ORV_MAIL_STARTTLS;
  if (mode == "implicit") return ORV_MAIL_TLS;
  throw cli::UsageError("--tls takes starttls, implicit or none");
}

// Marker that RunMail searches for in the library's error buffer. It has to match the library's
// text exactly, or the reply would be taken for part of the recipients.
const char kServerSaid[] = "; server said: ";

// The first attachment that cannot be opened for reading, to name in the error line.
std::string FirstUnreadable(const std::vector<std::string>& files) {
  // Opens the files again after the send has failed, only to find a name for the message. The
  // result is empty if all of them can be opened by then, so callers must accept an empty name.
  for (const std::string& file : files) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return file;
    std::fclose(f);
  }
  return "";
}

int RunMail(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  if (!args.Has("server")) throw cli::UsageError("--server is missing");
  if (!args.Has("from")) throw cli::UsageError("--from is missing");
  if (!args.Has("to")) throw cli::UsageError("--to is missing");
  cli::HostPort server = cli::ParseHostPort(args.Get("server"), "--server");
  unsigned long port = args.Number("port", server.port != 0 ? server.port : kSmtpPort, 1, 65535);
  std::string attachments;
  for (const std::string& file : args.All("attach")) {
    // The library separates attachments with "|".
    if (file.find('|') != std::string::npos) throw cli::UsageError("an attachment path may not contain '|'");
    attachments += (attachments.empty() ? "" : "|") + file;
  }
  std::string user = args.Get("user");
  const bool tokenGiven = cli::GivesOAuthToken(args);
  ORV_AuthMethod method = args.Has("auth") ? ParseAuth(args.Get("auth"), tokenGiven)
                          : user.empty()   ? AUTH_NONE
                          : tokenGiven     ? AUTH_OAUTH_AUTO
                                           : AUTH_LOGIN;
  if (method != AUTH_NONE && user.empty()) throw cli::UsageError("--auth needs --user");
  if (args.Operands().size() > 1) throw cli::UsageError("one MESSAGE at most");
  // Built (and checked) before anything is read or sent.
  std::unique_ptr<cli::OAuthTokenArgs> token;
  if (IsOAuth(method)) token = std::make_unique<cli::OAuthTokenArgs>(args);
  else if (tokenGiven && args.Has("auth") && method != AUTH_NONE && !std::getenv("ORVNOTIFY_OAUTH_TOKEN"))
    throw cli::UsageError("the --oauth-... options need --auth xoauth2, oauthbearer or auto");
  std::string password =
      method != AUTH_NONE && !token ? call.Password("password-file", kPasswordVariable, user) : "";
  std::string message = WithCrLf(args.Operands().empty() ? "" : call.Message(args.Operands()[0]));

  SetEMailTimeout(call.TimeoutSeconds() * 1000);
  unsigned long long attached = cli::EncodedAttachmentBytes(args.All("attach"));
  if (attached > cli::kProgressThreshold && ::isatty(STDERR_FILENO) == 1)
    call.FollowTrace(cli::MailProgressBar(attached + message.size()));
  const ORV_MailSecurity security = ParseSecurity(args, port);
  call.TrustCertificates(args);
  char refused[512] = "";
  int rc;
  if (security == ORV_MAIL_PLAIN && !token) {
    rc = SendEMailEx(server.host.c_str(), static_cast<unsigned short>(port), user.empty() ? nullptr : user.c_str(),
                     password.empty() ? nullptr : password.c_str(), method, args.Get("subject").c_str(),
                     args.Get("from").c_str(), args.Get("to").c_str(), message.c_str(),
                     attachments.empty() ? nullptr : attachments.c_str(),
                     args.Has("charset") ? args.Get("charset").c_str() : nullptr, refused, sizeof refused);
  } else {
    // The record form: every text in the one charset (UTF-8 unless --charset names another).
    const std::string charset = args.Get("charset", "utf-8");
    const std::string subject = args.Get("subject"), from = args.Get("from"), to = args.Get("to");
    ORV_MailStruct mail{};
    mail.from = from.c_str();
    mail.to = to.c_str();
    mail.subject = subject.c_str();
    mail.message = message.c_str();
    mail.attachments = attachments.empty() ? nullptr : attachments.c_str();
    mail.fromCharset = mail.toCharset = mail.subjectCharset = mail.messageCharset = mail.attachmentsCharset =
        mail.mailCharset = charset.c_str();
    int conversion = 0;
    rc = token ? SendEMailOAuth(server.host.c_str(), static_cast<unsigned short>(port), security, user.c_str(),
                                token->Token(), method, mail, &conversion, refused, sizeof refused)
               : SendEMailSecure(server.host.c_str(), static_cast<unsigned short>(port), security,
                                 user.empty() ? nullptr : user.c_str(), password.empty() ? nullptr : password.c_str(),
                                 method, mail, &conversion, refused, sizeof refused);
  }
  // The error buffer: the refused recipients, then "; server said: " and the reply.
  const std::string error = refused;
  const size_t said = error.find(kServerSaid);
  const std::string recipients = error.substr(0, said);
  const std::string reply = said == std::string::npos ? "" : error.substr(said + std::strlen(kServerSaid));
  call.Extras().Add("refused", recipients);
  if (!reply.empty()) call.Extras().Add("server_reply", reply);
  // -4000022 with refused recipients listed: the others got the message.
  const bool partial = rc == ORV_MAIL_BAD_TO && !recipients.empty();
  // An OAuth2 send that ended before any server reply: the token's source said why
  // (a server's reply line starts with its code).
  const bool tokenFailure = token && !reply.empty() && std::isdigit(static_cast<unsigned char>(reply[0])) == 0;
  // What the error line names: the unreadable attachment, the address over the limits,
  // the option that would have let the login happen, or a token endpoint's failure (no
  // server was asked).
  const std::string detail = rc == ORV_MAIL_FILE_FAILED         ? FirstUnreadable(args.All("attach"))
                             : rc == ORV_MAIL_ADDRESS_TOO_LONG ? recipients
                             : rc == ORV_MAIL_AUTH_NEEDS_TLS   ? "use --tls starttls"
                             : tokenFailure                    ? reply
                                                               : "";
  int status = call.Finish(rc, partial ? cli::kExitPartial : cli::ExitStatusFor(rc), detail);
  if (rc != ORV_OK && rc != ORV_MAIL_ADDRESS_TOO_LONG && !recipients.empty())
    call.Note("refused recipients: " + recipients);
  if (rc != ORV_OK && !reply.empty() && !tokenFailure) call.Note("server said: " + reply);
  return status;
}

std::vector<cli::Option> WithOAuthOptions(std::vector<cli::Option> options) {
  for (const cli::Option& option : cli::OAuthTokenOptions()) options.push_back(option);
  return options;
}

const cli::Command kCommand{
    "mail",
    "send an e-mail message through an SMTP server",
    "--server HOST[:PORT] --from F --to T [options] [MESSAGE|-]",
    "Sends one e-mail message in one SMTP session. MESSAGE is the text (- reads standard\n"
    "input; none sends an empty text).\n",
    WithOAuthOptions({{"server", 's', "HOST[:PORT]", "SMTP server name or address ([IPV6]:PORT with a port)"},
     {"port", 'p', "PORT", "SMTP port (default 25)"},
     {"from", 'f', "ADDRESS", "sender: an address, optionally after a \"display name\""},
     {"to", 't', "ADDRESSES", "recipients separated by ',' or ';'"},
     {"subject", 0, "TEXT", "subject (default empty)"},
     {"attach", 'a', "FILE", "attach FILE (repeatable)"},
     {"user", 'u', "USER", "user name for SMTP authentication"},
     {"password-file", 0, "FILE",
      "the password: the first line of FILE (- reads standard input);\n"
      "else ORVNOTIFY_MAIL_PASSWORD, else asked for on a terminal"},
     {"auth", 0, "METHOD",
      "auto, none, login, plain, cram-md5, xoauth2 or oauthbearer (default auto\n"
      "with --user: the OAuth2 mechanism the server offers when a token source\n"
      "is given, else login; none without --user)"},
     {"tls", 0, "MODE",
      "starttls, implicit or none (default none; implicit when --port 465\nis given alone); the certificate is always checked"},
     {"cacert", 0, "FILE", "trust the CA certificates in FILE (PEM) instead of the system store"},
     {"charset", 0, "CHARSET", "charset of the texts and of the message (default: by locale)"}}),
    kDefaultTimeout,
    RunMail};
// Placed last so that kCommand and its option table are complete when the registration receives
// them.
const cli::Registration kRegistration(kCommand);

}  // namespace
