#include "TraceDialogue.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <utility>

#include "orvnotify/orvnotify.h"

namespace cli {

namespace {

const char kRecordStart[] = "ORVNotify(";
// A record is complete when the next one starts, or when the pipe stays quiet this long.
constexpr int kQuietMs = 50;
// A sent block longer than this (a message body, an attachment) shows its first lines.
constexpr size_t kMaxBlockLines = 24;

// How the records of one trace label read as dialogue.
struct Rule {
  const char* label;
  char direction;      // '>' sent, '<' received
  const char* prefix;  // the record's text starts with it (removed); "" for any
  const char* end;     // the text is cut at this marker; "" for none
};
const Rule kRules[] = {
    {"CSMTPMailImpl::SendData", '>', "STREAM=\n", ""},
    {"CSMTPMailImpl::Receive", '<', "", ""},
    {"CHttpRequest::writeToSocket", '>', "Writing request \n", "-----Headers End"},
    {"CHttpRequest::writeToSocket", '>', "", "\n----- POST DATA END"},
    {"CHttpResponse::readFromSocket", '<', "", ""},
    {"SendAtCommand", '>', "", ""},  // the Hayes modem of the pager
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The HTTP response's own remarks ("Responses:", the separator, "...!") are not traffic.
bool IsResponseRemark(const std::string& text) {
  return text.rfind("Responses:", 0) == 0 || text.find("----------") != std::string::npos ||
         (!text.empty() && text.find('!') != std::string::npos);
}

// Records of the debug trace, for --trace and --level only: memory, buffer and packet
// dumps, bytes skipped. -v shows the dialogue and the library's own events.
const char* const kDebugMarkers[] = {
    "realloc ", "Data received: ", "Ready to skip ", "Dumpout", "dumpout", "m_socket=", "native error=",
};

// "0x" and at least 8 hex digits: an address, which tells a reader of -v nothing.
bool HoldsPointer(const std::string& text) {
  for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
    size_t digits = 0;
    while (at + 2 + digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 2 + digits])))
      ++digits;
    if (digits >= 8) return true;
  }
  return false;
}

bool IsDebugDetail(const std::string& text) {
  for (const char* marker : kDebugMarkers)
    if (text.find(marker) != std::string::npos) return true;
  return HoldsPointer(text);
}

// The line without the source position that detail lines end with ("[path(123)]",
// after a space, a comma or directly after the text).
std::string WithoutPosition(std::string line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  if (line.empty() || line.back() != ']' || line.size() < 4 || line[line.size() - 2] != ')') return line;
  const size_t open = line.rfind('[');
  const size_t paren = line.rfind('(');
  if (open == std::string::npos || paren == std::string::npos || paren < open) return line;
  for (size_t i = paren + 1; i + 2 < line.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return line;
  line.resize(open);
  while (!line.empty() && (line.back() == ' ' || line.back() == ',')) line.pop_back();
  return line;
}

}  // namespace

std::vector<std::string> DialogueLines(const std::string& record) {
  std::vector<std::string> out;
  if (record.rfind(kRecordStart, 0) != 0) return out;
  size_t close = record.find("):", sizeof kRecordStart - 1);
  if (close == std::string::npos) return out;
  std::string label = record.substr(sizeof kRecordStart - 1, close - (sizeof kRecordStart - 1));
  std::string text = record.substr(close + 2);
  for (const Rule& r : kRules) {
    if (label != r.label || text.rfind(r.prefix, 0) != 0) continue;
    std::string body = text.substr(std::string(r.prefix).size());
    if (r.end[0] != '\0') {
      size_t cut = body.find(r.end);
      if (cut == std::string::npos) continue;
      body.resize(cut);
    }
    if (r.direction == '<' && IsResponseRemark(text)) return out;
    std::vector<std::string> lines = SplitLines(body);
    for (size_t i = 0; i < lines.size() && i < kMaxBlockLines; ++i)
      out.push_back(std::string(1, r.direction) + " " + lines[i]);
    if (lines.size() > kMaxBlockLines)
      out.push_back(std::string(1, r.direction) + " [" + std::to_string(lines.size() - kMaxBlockLines) +
                    " more lines]");
    return out;
  }
  // Anything else is an event of the library's: its first line, without the source
  // position; the debug trace stays out.
  if (IsDebugDetail(text)) return out;
  std::vector<std::string> lines = SplitLines(text);
  if (lines.empty()) return out;
  const std::string first = WithoutPosition(lines[0]);
  if (!first.empty()) out.push_back("* " + first);
  return out;
}

TraceRenderer DialogueRenderer() {
  return [](const std::string& record, long long ms) {
    std::string out;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%6lld ms] ", ms);
    for (const std::string& line : DialogueLines(record)) out += stamp + line + "\n";
    return out;
  };
}

TraceDialogue::TraceDialogue(std::chrono::steady_clock::time_point start, std::string copyPath,
                             TraceRenderer renderer)
    : m_start(start), m_copyPath(std::move(copyPath)), m_renderer(std::move(renderer)) {}

TraceDialogue::~TraceDialogue() { Stop(); }

bool TraceDialogue::Start() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  m_writeFd = fds[1];
  // The trace log opens its file for every record; the pipe is reachable by name.
  std::string path = "/proc/self/fd/" + std::to_string(m_writeFd);
  SetDebugOption(path.c_str(), 3);
  m_reader = std::thread([this, fd = fds[0]] { Read(fd); });
  return true;
}

void TraceDialogue::Stop() {
  if (m_writeFd < 0) return;
  SetDebugOption(nullptr, 0);
  ::close(m_writeFd);
  m_writeFd = -1;
  if (m_reader.joinable()) m_reader.join();
}

void TraceDialogue::Read(int fd) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, kQuietMs);
    if (ready == 0) {
      if (!pending.empty()) Show(pending);
      pending.clear();
      continue;
    }
    ssize_t n = ready > 0 ? ::read(fd, buffer, sizeof buffer) : -1;
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    // Every complete record: one that the start of the next follows.
    for (size_t next; (next = pending.find(std::string("\n") + kRecordStart, 1)) != std::string::npos;) {
      Show(pending.substr(0, next + 1));
      pending.erase(0, next + 1);
    }
  }
  if (!pending.empty()) Show(pending);
  Show("");  // the end: a renderer may close what it drew
  ::close(fd);
}

void TraceDialogue::Show(const std::string& record) {
  if (!m_copyPath.empty() && !record.empty()) {
    if (std::FILE* copy = std::fopen(m_copyPath.c_str(), "a")) {
      std::fwrite(record.data(), 1, record.size(), copy);
      std::fclose(copy);
    }
  }
  long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
          .count();
  std::string text = m_renderer(record, ms);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace cli
