#include "TrapOptions.hpp"

#include <getopt.h>

#include "Cli.hpp"

namespace cli {

namespace {
bool ParseSigned(const char* text, int* value) {
  bool negative = *text == '-';
  unsigned long magnitude = 0;
  if (!ParseUnsigned(negative ? text + 1 : text, negative ? 2147483648ul : 2147483647ul, &magnitude))
    return false;
  *value = negative ? static_cast<int>(-static_cast<long>(magnitude)) : static_cast<int>(magnitude);
  return true;
}
}  // namespace

int ParseTrapOptions(const char* channel, bool v2, int argc, char** argv, void (*printHelp)(),
                     TrapOptions* out) {
  enum { kTo = 1, kCommunity, kSpecific, kSuffix, kEnterprise, kTrace, kLevel, kHelp };
  static const option kOptions[] = {{"to", required_argument, nullptr, kTo},
                                    {"community", required_argument, nullptr, kCommunity},
                                    {"specific", required_argument, nullptr, kSpecific},
                                    {"suffix", required_argument, nullptr, kSuffix},
                                    {"enterprise", required_argument, nullptr, kEnterprise},
                                    {"trace", required_argument, nullptr, kTrace},
                                    {"level", required_argument, nullptr, kLevel},
                                    {"help", no_argument, nullptr, kHelp},
                                    {nullptr, 0, nullptr, 0}};
  std::string traceFile;
  unsigned long level = 0;
  opterr = 0;
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
    if (!v2 && (c == kSuffix || c == kEnterprise)) c = '?';
    switch (c) {
      case kTo:
        out->to = optarg;
        break;
      case kCommunity:
        out->community = optarg;
        break;
      case kSpecific:
        if (v2 ? !ParseSigned(optarg, &out->signedSpecific)
               : !ParseUnsigned(optarg, 0xFFFFFFFFul, &out->specific))
          return Usage(channel,
                       v2 ? "--specific takes a signed 32-bit number" : "--specific takes 0..4294967295");
        out->haveSpecific = true;
        break;
      case kSuffix:
        out->suffix = optarg;
        out->haveSuffix = true;
        break;
      case kEnterprise:
        out->enterprise = optarg;
        out->haveEnterprise = true;
        break;
      case kTrace:
        traceFile = optarg;
        break;
      case kLevel:
        if (!ParseUnsigned(optarg, 3, &level)) return Usage(channel, "--level takes 0..3");
        break;
      case kHelp:
        printHelp();
        return kExitOk;
      default:
        return Usage(channel, std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  ApplyTraceOptions(traceFile, static_cast<int>(level));
  if (out->to.empty()) return Usage(channel, "--to HOST is missing");
  for (int i = optind; i < argc; ++i) out->texts.push_back(argv[i]);
  if (out->texts.empty()) return Usage(channel, "TEXT (or -) is missing");
  return -1;
}

}  // namespace cli
