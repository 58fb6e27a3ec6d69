// orvnotify popup: one messenger-service pop-up to a computer name or a dotted IPv4
// address (NetBIOS name service on UDP 137, session service on TCP 139).
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Cli.hpp"
#include "orvnotify/CWMSSender.hpp"

namespace {

const char kChannel[] = "popup";

void PrintPopupHelp() {
  std::printf(
      "Usage: orvnotify popup --to NAME|ADDRESS [--from SENDER] TEXT|-\n\n"
      "Sends TEXT (1 to 1600 bytes; - reads standard input) as a messenger-service\n"
      "pop-up. A dotted IPv4 receiver is asked for its NetBIOS name first (UDP port\n"
      "137); a computer name (letters, digits, - and _) is called as it stands. The\n"
      "message goes over a NetBIOS session on TCP port 139.\n\n"
      "  --to NAME|ADDRESS  receiver, 1 to 15 characters (not 127.0.0.1 or localhost)\n"
      "  --from SENDER      sender's name, 1 to 30 characters (default: this host's name)\n"
      "  --trace FILE       write the trace log to FILE\n"
      "  --level N          trace level 1..3 (default 3 with --trace)\n"
      "  --help             this text\n");
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "orvnotify";
  std::string host = name;
  host = host.substr(0, host.find('.'));
  return host.substr(0, 30);
}

int RunPopup(int argc, char** argv) {
  enum { kTo = 1, kFrom, kTrace, kLevel, kHelp };
  static const option kOptions[] = {{"to", required_argument, nullptr, kTo},
                                    {"from", required_argument, nullptr, kFrom},
                                    {"trace", required_argument, nullptr, kTrace},
                                    {"level", required_argument, nullptr, kLevel},
                                    {"help", no_argument, nullptr, kHelp},
                                    {nullptr, 0, nullptr, 0}};
  std::string to, from, traceFile;
  unsigned long level = 0;
  opterr = 0;
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
    switch (c) {
      case kTo: to = optarg; break;
      case kFrom: from = optarg; break;
      case kTrace: traceFile = optarg; break;
      case kLevel:
        if (!cli::ParseUnsigned(optarg, 3, &level)) return cli::Usage(kChannel, "--level takes 0..3");
        break;
      case kHelp: PrintPopupHelp(); return cli::kExitOk;
      default: return cli::Usage(kChannel, std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  cli::ApplyTraceOptions(traceFile, static_cast<int>(level));
  if (to.empty()) return cli::Usage(kChannel, "--to NAME|ADDRESS is missing");
  int remaining = argc - optind;
  if (remaining != 1) return cli::Usage(kChannel, remaining == 0 ? "TEXT or - is missing" : "one TEXT (or -) only");
  if (from.empty()) from = HostName();

  std::string text = cli::MessageArgument(argv[optind]);
  CWMSSender sender;
  int rc = sender.SendMessageA(to.c_str(), from.c_str(), text.data(), static_cast<unsigned int>(text.size()));
  if (rc != 0) return cli::Fail(kChannel, rc);
  std::printf("popup: delivered %zu bytes to %s\n", text.size(), to.c_str());
  return cli::kExitOk;
}

const cli::Registration kRegistration({kChannel, "messenger-service pop-up over NetBIOS and SMB", RunPopup});

}  // namespace
