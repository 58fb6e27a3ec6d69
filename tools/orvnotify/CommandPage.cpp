// orvnotify page: one numeric page through the Hayes modem on a serial port.
#include <getopt.h>

#include <cstdio>
#include <string>

#include "Cli.hpp"
#include "orvnotify/CPager.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// One constant for the registered name and for the usage and failure lines, so they cannot drift
// apart.
const char kChannel[] = "page";

// The text is itself the printf format, so a percent sign meant for the reader is doubled: "%%d"
// comes out as "%d".
void PrintPageHelp() {
  std::printf(
      "Usage: orvnotify page [options] PHONE [DIGITS|-]\n\n"
      "Dials PHONE through the Hayes modem on a serial port, waits, dials DIGITS as touch\n"
      "tones into the call and hangs up; without DIGITS only PHONE is dialled. Both hold\n"
      "digits, ',' (a one-second pause), '#' and '*'. Three attempts.\n\n"
      "  --port N       COM port index, 0 (COM1) to 255 (default 0); the device is\n"
      "                 /dev/ttyS<N>, or ORVNOTIFY_COM_DEVICE with %%d = N + 1\n"
      "  --wait S       seconds between the two dials, 0 to 300 (default 0: 2 seconds)\n"
      "  --trace FILE   write the trace log to FILE\n"
      "  --level N      trace level 1..3 (default 3 with --trace)\n"
      "  --help         this text\n");
}

// This command is given the raw argument list and parses it with getopt_long itself, with no
// Invocation in between. Each bad value returns before the modem is touched.
int RunPage(int argc, char** argv) {
  // Starting at 1 keeps the codes clear of the 0 that getopt_long uses for flag options; they are
  // also far below '?', its error result.
  enum { kPort = 1, kWait, kTrace, kLevel, kHelp };
  static const option kOptions[] = {{"port", required_argument, nullptr, kPort},
                                    {"wait", required_argument, nullptr, kWait},
                                    {"trace", required_argument, nullptr, kTrace},
                                    {"level", required_argument, nullptr, kLevel},
                                    {"help", no_argument, nullptr, kHelp},
                                    {nullptr, 0, nullptr, 0}};
  // These defaults hold when an option is absent.
  unsigned long port = 0, wait = 0, level = 0;
  std::string traceFile;
  // Silences getopt's own messages; the default case below words the error in the style of the
  // other commands.
  opterr = 0;
  // optind is a global that earlier parsing may have moved, so the scan is set back to the first
  // argument.
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
    switch (c) {
      case kPort:
        if (!cli::ParseUnsigned(optarg, 255, &port)) return cli::Usage(kChannel, "--port takes 0..255");
        break;
      case kWait:
        if (!cli::ParseUnsigned(optarg, 300, &wait)) return cli::Usage(kChannel, "--wait takes 0..300");
        break;
      case kTrace: traceFile = optarg; break;
      case kLevel:
        if (!cli::ParseUnsigned(optarg, 3, &level)) return cli::Usage(kChannel, "--level takes 0..3");
        break;
      // Returns at once: options after --help are not examined and nothing is dialled.
      case kHelp: PrintPageHelp(); return cli::kExitOk;
      // getopt_long has already stepped past the offending word, hence the index one back.
      default: return cli::Usage(kChannel, std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  cli::ApplyTraceOptions(traceFile, static_cast<int>(level));
  // The options are consumed and the operands start at optind: one word is PHONE alone, two are
  // PHONE and DIGITS.
  int remaining = argc - optind;
  if (remaining < 1) return cli::Usage(kChannel, "PHONE is missing");
  if (remaining > 2) return cli::Usage(kChannel, "PHONE and DIGITS at most");
  std::string phone = argv[optind];
  std::string digits;
  if (remaining == 2) {
    // Digits read from standard input usually end in a line break, which cannot be dialled, so
    // "123\n" is cut to "123" by the loop below.
    digits = cli::MessageArgument(argv[optind + 1]);
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r')) digits.pop_back();
  }
  CPager pager(static_cast<int>(port));
  // A null pointer, and not an empty string, says that DIGITS was left out and only PHONE is to be
  // dialled. Both strings must live until the call returns.
  int rc = pager.DoNotify(phone.c_str(), remaining == 2 ? digits.c_str() : nullptr, static_cast<unsigned>(wait));
  return rc == ORV_OK ? cli::kExitOk : cli::Fail(kChannel, rc);
}

const cli::Registration kRegistration({kChannel, "dial a numeric page through a modem", RunPage});

}  // namespace
