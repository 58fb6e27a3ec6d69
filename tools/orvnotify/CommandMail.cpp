// orvnotify mail: one e-mail message through an SMTP server (SendEMailEx).
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Cli.hpp"
#include "orvnotify/orvnotify.h"

namespace {

const char kChannel[] = "mail";
const char kPasswordVariable[] = "ORVNOTIFY_MAIL_PASSWORD";

void PrintMailHelp() {
  std::printf(
      "Usage: orvnotify mail --server H [--port P] --from F --to T [options] [MESSAGE|-]\n\n"
      "Sends one e-mail message in one SMTP session. MESSAGE is the text (- reads standard\n"
      "input; none sends an empty text).\n\n"
      "  --server H            SMTP server name or address\n"
      "  --port P              SMTP port (default 25)\n"
      "  --from F              sender: an address, optionally after a \"display name\"\n"
      "  --to T                recipients separated by ',' or ';'\n"
      "  --subject S           subject (default empty)\n"
      "  --attach FILE         attach FILE (repeatable)\n"
      "  --user U              user name for SMTP authentication\n"
      "  --password-file F     the password: the first line of F (else the environment\n"
      "                        variable %s)\n"
      "  --auth M              none, login, plain or cram-md5 (default: login with --user,\n"
      "                        else none)\n"
      "  --charset C           charset of the texts and of the message (default: by locale)\n"
      "  --trace FILE          write the trace log to FILE\n"
      "  --level N             trace level 1..3 (default 3 with --trace)\n"
      "  --help                this text\n",
      kPasswordVariable);
}

bool ParseAuth(const std::string& name, ORV_AuthMethod* method) {
  struct {
    const char* name;
    ORV_AuthMethod method;
  } const kNames[] = {{"none", AUTH_NONE}, {"login", AUTH_LOGIN}, {"plain", AUTH_PLAIN}, {"cram-md5", AUTH_CRAM_MD5}};
  for (const auto& n : kNames)
    if (name == n.name) return *method = n.method, true;
  return false;
}

int RunMail(int argc, char** argv) {
  enum { kServer = 1, kPort, kFrom, kTo, kSubject, kAttach, kUser, kPasswordFile, kAuth, kCharset, kTrace, kLevel, kHelp };
  static const option kOptions[] = {{"server", required_argument, nullptr, kServer},
                                    {"port", required_argument, nullptr, kPort},
                                    {"from", required_argument, nullptr, kFrom},
                                    {"to", required_argument, nullptr, kTo},
                                    {"subject", required_argument, nullptr, kSubject},
                                    {"attach", required_argument, nullptr, kAttach},
                                    {"user", required_argument, nullptr, kUser},
                                    {"password-file", required_argument, nullptr, kPasswordFile},
                                    {"auth", required_argument, nullptr, kAuth},
                                    {"charset", required_argument, nullptr, kCharset},
                                    {"trace", required_argument, nullptr, kTrace},
                                    {"level", required_argument, nullptr, kLevel},
                                    {"help", no_argument, nullptr, kHelp},
                                    {nullptr, 0, nullptr, 0}};
  std::string server, from, to, subject, attachments, user, password, charset, traceFile;
  bool havePassword = false, haveAuth = false, haveCharset = false;
  ORV_AuthMethod method = AUTH_NONE;
  unsigned long port = 25, level = 0;
  opterr = 0;
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
    switch (c) {
      case kServer: server = optarg; break;
      case kPort:
        if (!cli::ParseUnsigned(optarg, 65535, &port) || port == 0) return cli::Usage(kChannel, "--port takes 1..65535");
        break;
      case kFrom: from = optarg; break;
      case kTo: to = optarg; break;
      case kSubject: subject = optarg; break;
      case kAttach:
        // The library separates attachments with "|".
        if (std::strchr(optarg, '|') != nullptr) return cli::Usage(kChannel, "an attachment path may not contain '|'");
        attachments += (attachments.empty() ? "" : "|") + std::string(optarg);
        break;
      case kUser: user = optarg; break;
      case kPasswordFile:
        if (!cli::ReadSecretFile(optarg, &password)) return cli::Usage(kChannel, std::string("cannot read ") + optarg);
        havePassword = true;
        break;
      case kAuth:
        if (!ParseAuth(optarg, &method)) return cli::Usage(kChannel, "--auth takes none, login, plain or cram-md5");
        haveAuth = true;
        break;
      case kCharset:
        charset = optarg;
        haveCharset = true;
        break;
      case kTrace: traceFile = optarg; break;
      case kLevel:
        if (!cli::ParseUnsigned(optarg, 3, &level)) return cli::Usage(kChannel, "--level takes 0..3");
        break;
      case kHelp: PrintMailHelp(); return cli::kExitOk;
      default: return cli::Usage(kChannel, std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  cli::ApplyTraceOptions(traceFile, static_cast<int>(level));
  if (server.empty()) return cli::Usage(kChannel, "--server is missing");
  if (from.empty()) return cli::Usage(kChannel, "--from is missing");
  if (to.empty()) return cli::Usage(kChannel, "--to is missing");
  if (argc - optind > 1) return cli::Usage(kChannel, "one MESSAGE at most");
  std::string text = argc - optind == 1 ? cli::MessageArgument(argv[optind]) : "";
  // SMTP lines end in CR LF (RFC 5321 2.3.8); text from a terminal or a file ends in LF.
  std::string message;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) message += '\r';
    message += text[i];
  }
  if (!havePassword) {
    const char* env = std::getenv(kPasswordVariable);
    if (env != nullptr) password = env;
  }
  if (!haveAuth && !user.empty()) method = AUTH_LOGIN;
  if (method != AUTH_NONE && user.empty()) return cli::Usage(kChannel, "--auth needs --user");

  char refused[512] = "";
  int rc = SendEMailEx(server.c_str(), static_cast<unsigned short>(port), user.empty() ? nullptr : user.c_str(),
                       password.empty() ? nullptr : password.c_str(), method, subject.c_str(), from.c_str(), to.c_str(),
                       message.c_str(), attachments.empty() ? nullptr : attachments.c_str(),
                       haveCharset ? charset.c_str() : nullptr, refused, sizeof refused);
  if (rc == ORV_OK) return cli::kExitOk;
  if (refused[0] != '\0') std::fprintf(stderr, "orvnotify: %s: refused recipients: %s\n", kChannel, refused);
  return cli::Fail(kChannel, rc);
}

const cli::Registration kRegistration({kChannel, "send an e-mail message through an SMTP server", RunMail});

}  // namespace
