// orvnotify print: prints rows as a table on a print queue, or lists the queues.
#include <cstdio>
#include <string>
#include <vector>

#include "Cli.hpp"
#include "Command.hpp"
#include "Invocation.hpp"
#include "RequestRun.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// Turns rows from the command line or standard input into a print request, or writes the names of
// the print queues. RunPrint checks the options, collects the rows with the help of Split and
// passes them to DeliverRequest; with --list it hands over to List, which needs neither printer
// nor column. kListBufferSize is the room List gives OrvEnumPrinter for all the names together.
constexpr unsigned long kListBufferSize = 64 * 1024;

// Keeps empty parts: "a||b" split at '|' gives "a", "" and "b", and an empty text gives one empty
// part, so the result has at least one element.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

int List(cli::Invocation& call) {
  std::vector<char> buffer(kListBufferSize);
  unsigned long count = 0;
  if (OrvEnumPrinter(buffer.data(), kListBufferSize, &count) == 0) {
    call.Note("the print queues could not be listed");
    return cli::kExitFailed;
  }
  // The names stand one after another, each ended by a NUL: after "lp" p moves on 3 bytes. The
  // count, not the content, ends the loop.
  const char* p = buffer.data();
  for (unsigned long i = 0; i < count; ++i) {
    std::printf("%s\n", p);
    p += std::string(p).size() + 1;
  }
  return cli::kExitOk;
}

int RunPrint(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  if (!args.Operands().empty()) throw cli::UsageError("unexpected argument '" + args.Operands()[0] + "'");
  if (args.Has("list")) return List(call);
  if (!args.Has("printer")) throw cli::UsageError("--printer is required");
  if (args.All("column").empty()) throw cli::UsageError("at least one --column is required");
  nlohmann::json request = cli::ChannelRequest("print", call);
  // "-" reads rows from standard input, one per line.
  nlohmann::json rows = nlohmann::json::array();
  for (const std::string& arg : args.All("row")) {
    std::vector<std::string> lines = arg == "-" ? Split(call.Message("-"), '\n') : std::vector<std::string>{arg};
    // Text that ends in a newline leaves an empty last part: two lines split into three parts, and
    // two rows remain. Just one part is dropped, so blank lines further up stay rows.
    if (arg == "-" && !lines.empty() && lines.back().empty()) lines.pop_back();
    for (const std::string& line : lines) rows.push_back(line);
  }
  // With no rows the request stays as ChannelRequest made it.
  if (!rows.empty()) request["row"] = rows;
  return call.Finish(cli::DeliverRequest(request)["code"]);
}

const cli::Command kCommand{
    "print",
    "print rows as a table on a print queue (CUPS)",
    "--printer QUEUE [--title T] --column TITLE:WIDTH... --row 'v1|v2|...'...\n"
    "                       [--rows-per-print N] [--no-frame] [--index]\n"
    "       orvnotify print --list",
    "Prints the rows as a table with one column per --column (WIDTH is a relative\n"
    "weight above 0) on the print queue QUEUE; each --row gives one value per column,\n"
    "separated by '|'. Rows are printed N at a time (default 10), the rest at the end.\n"
    "Without a printer, ORVNOTIFY_PRINT_DIRECTORY=DIR makes the subdirectories of DIR the\n"
    "queues, and each document is kept there as a PDF file.\n",
    cli::ChannelOptions("print", {{"list", 'l', nullptr, "list the print queues"}}),
    0,
    RunPrint};
const cli::Registration kRegistration(kCommand);

}  // namespace
