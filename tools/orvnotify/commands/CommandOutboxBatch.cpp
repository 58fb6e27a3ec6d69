// orvnotify outbox add --batch FILE|-: one request per line (JSON Lines), each naming its
// channel ({"channel": "mail", "key": "K", "title": ..., "body": ..., ...}). Every line is
// checked before anything is kept: a bad line is a usage error that names it, and
// nothing is queued; otherwise all are queued in one transaction and one id per line is
// printed (a line whose key the outbox knows prints the first item's id).
#include <cstdio>
#include <string>
#include <vector>

#include "Command.hpp"
#include "Invocation.hpp"
#include "OutboxGroup.hpp"
#include "orvnotify/orvnotify.h"

namespace cli {

namespace {

struct Line {
  size_t number;
  std::string text;
};

std::vector<Line> RequestLines(const std::string& text) {
  std::vector<Line> lines;
  size_t number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++number;
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines separate nothing and are passed over.
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back({number, line});
    start = end + 1;
  }
  return lines;
}

int RunBatch(Invocation& call) {
  if (!call.Options().Operands().empty()) throw UsageError("--batch takes no operands");
  const std::vector<Line> lines = RequestLines(call.FileContents(call.Options().Get("batch")));
  if (lines.empty()) throw UsageError("the batch holds no request");
  std::vector<ORV_OutboxRequest> requests;
  requests.reserve(lines.size());
  for (const Line& line : lines) requests.push_back({nullptr, line.text.c_str(), nullptr});
  std::vector<long long> ids(requests.size());
  unsigned failed = 0;
  char error[512] = "";
  const int rc = ORVOutboxSubmitBatch(nullptr, requests.data(), static_cast<unsigned>(requests.size()), ids.data(),
                                      &failed, error, sizeof error);
  if ((rc == ORV_OUTBOX_BAD_PAYLOAD || rc == ORV_OUTBOX_BAD_CHANNEL) && failed < lines.size())
    throw UsageError("line " + std::to_string(lines[failed].number) + ": " + error + " (nothing was queued)");
  if (rc != ORV_OK && error[0] != '\0') call.Note(error);
  if (rc == ORV_OK && !call.Json())
    for (long long id : ids) std::printf("%lld\n", id);
  if (rc == ORV_OK) call.Extras().Add("queued", static_cast<long long>(ids.size()));
  return call.Finish(rc);
}

const Command kBatch{"outbox add",
                     "queue many notifications at once",
                     "--batch FILE|-",
                     "Reads one request per line (JSON Lines) from FILE or standard input:\n"
                     "  {\"channel\": \"mail\", \"server\": ..., \"from\": ..., \"to\": ..., \"title\": ..., \"body\": ...}\n"
                     "with the fields of 'orvnotify outbox add CHANNEL' (\"body\" is the message text,\n"
                     "\"title\" a mail's subject) and an optional \"key\" (idempotency key). Every line\n"
                     "is checked first: a bad one is named and nothing is queued. Then all are\n"
                     "queued in one transaction; prints one id per line.\n",
                     {{"batch", 0, "FILE", "the requests, one per line ('-': standard input)"}},
                     0,
                     RunBatch};

}  // namespace

int RunOutboxBatch(int argc, char** argv) { return Dispatch(kBatch, argc, argv); }

}  // namespace cli
