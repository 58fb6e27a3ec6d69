// orvnotify event: registers or removes an event source, or reports one event.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Cli.hpp"
#include "orvnotify/CEventLogger.hpp"

namespace {

const char kChannel[] = "event";

void PrintEventHelp() {
  std::printf(
      "Usage: orvnotify event [options] TEXT|-\n"
      "       orvnotify event [--source S] --create-source | --remove-source\n\n"
      "Reports one event under a registered event source (syslog on this machine, or\n"
      "RFC 5424 syslog over UDP port 514 to --server).\n\n"
      "  --source S         event source (default ORVNotify)\n"
      "  --server HOST      send to the syslog receiver on HOST instead of this machine\n"
      "  --type T           error, warning, information (default), success,\n"
      "                     audit-success or audit-failure\n"
      "  --category N       category 0..65535 (default 0; 1..6 are the built-in ones)\n"
      "  --id ID            event identifier, decimal or 0x hex (default 0x0005000A)\n"
      "  --create-source    register the source with the library's own message file\n"
      "  --remove-source    remove the source's registration\n"
      "  --trace FILE       write the trace log to FILE\n"
      "  --level N          trace level 1..3 (default 3 with --trace)\n"
      "  --help             this text\n");
}

bool ParseType(const std::string& name, int* type) {
  static const struct {
    const char* name;
    int type;
  } kTypes[] = {{"error", ORV_EVENTLOG_ERROR},
                {"warning", ORV_EVENTLOG_WARNING},
                {"information", ORV_EVENTLOG_INFORMATION},
                {"success", ORV_EVENTLOG_SUCCESS},
                {"audit-success", ORV_EVENTLOG_AUDIT_SUCCESS},
                {"audit-failure", ORV_EVENTLOG_AUDIT_FAILURE}};
  for (const auto& t : kTypes)
    if (name == t.name) {
      *type = t.type;
      return true;
    }
  return false;
}

int RunEvent(int argc, char** argv) {
  enum { kSource = 1, kServer, kType, kCategory, kId, kCreate, kRemove, kTrace, kLevel, kHelp };
  static const option kOptions[] = {
      {"source", required_argument, nullptr, kSource},   {"server", required_argument, nullptr, kServer},
      {"type", required_argument, nullptr, kType},       {"category", required_argument, nullptr, kCategory},
      {"id", required_argument, nullptr, kId},           {"create-source", no_argument, nullptr, kCreate},
      {"remove-source", no_argument, nullptr, kRemove},  {"trace", required_argument, nullptr, kTrace},
      {"level", required_argument, nullptr, kLevel},     {"help", no_argument, nullptr, kHelp},
      {nullptr, 0, nullptr, 0}};
  std::string source, server, traceFile;
  int type = ORV_EVENTLOG_INFORMATION, level = 0;
  unsigned long category = 0, eventId = 0x0005000A, number = 0;
  bool create = false, remove = false;
  opterr = 0;
  optind = 1;
  int c;
  while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
    switch (c) {
      case kSource: source = optarg; break;
      case kServer: server = optarg; break;
      case kType:
        if (!ParseType(optarg, &type)) return cli::Usage(kChannel, std::string("unknown --type '") + optarg + "'");
        break;
      case kCategory:
        if (!cli::ParseUnsigned(optarg, 65535, &category)) return cli::Usage(kChannel, "--category takes 0..65535");
        break;
      case kId:
        if (!cli::ParseUnsigned(optarg, 0xFFFFFFFFul, &eventId)) return cli::Usage(kChannel, "--id takes a 32-bit number");
        break;
      case kCreate: create = true; break;
      case kRemove: remove = true; break;
      case kTrace: traceFile = optarg; break;
      case kLevel:
        if (!cli::ParseUnsigned(optarg, 3, &number)) return cli::Usage(kChannel, "--level takes 0..3");
        level = static_cast<int>(number);
        break;
      case kHelp: PrintEventHelp(); return cli::kExitOk;
      default: return cli::Usage(kChannel, std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  cli::ApplyTraceOptions(traceFile, level);
  if (create && remove) return cli::Usage(kChannel, "--create-source and --remove-source exclude each other");
  int remaining = argc - optind;
  if (remaining > 1) return cli::Usage(kChannel, "one TEXT (or -) at most");
  if (remaining == 0 && !create && !remove) return cli::Usage(kChannel, "TEXT or - is missing");

  if (create) {
    int rc = CEventLogger::CreateSource(source.c_str(), nullptr, 0);
    if (rc != ORV_OK) return cli::Fail(kChannel, rc);
  }
  if (remove) {
    int rc = CEventLogger::RemoveSource(source.empty() ? "ORVNotify" : source.c_str());
    if (rc != ORV_OK) return cli::Fail(kChannel, rc);
  }
  if (remaining == 0) return cli::kExitOk;

  std::string text = cli::MessageArgument(argv[optind]);
  // A line read from standard input ends with its newline, which is not part of the text.
  if (std::strcmp(argv[optind], "-") == 0 && !text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  CEventLogger logger(source.c_str(), server.c_str());
  int rc = logger.OpenSource(0, 0);
  if (rc == ORV_OK) rc = logger.ReportEventA(type, static_cast<int>(category), eventId, text.c_str());
  return rc == ORV_OK ? cli::kExitOk : cli::Fail(kChannel, rc);
}

const cli::Registration kRegistration({kChannel, "write an event-log entry (syslog)", RunEvent});

}  // namespace
