/*
 * Estimates the encoded size of a mail's attachments and draws a bar from trace records, with the
 * running count kept inside the returned closure.
 */
#include "MailProgress.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {
const char kSendRecord[] = "ORVNotify(CSMTPMailImpl::SendData):STREAM=\n";
constexpr int kBarWidth = 30;
constexpr double kMiB = 1024.0 * 1024.0;
}  // namespace

unsigned long long EncodedAttachmentBytes(const std::vector<std::string>& files) {
  unsigned long long total = 0;
  for (const std::string& file : files) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return 0;
    // Each started group of 3 bytes becomes 4 characters, and each started line adds CR LF: 100
    // bytes give 136 characters on 2 lines, so 140.
    unsigned long long encoded = (static_cast<unsigned long long>(st.st_size) + 2) / 3 * 4;
    total += encoded + (encoded + 75) / 76 * 2;
  }
  return total;
}

TraceRenderer MailProgressBar(unsigned long long total) {
  unsigned long long sent = 0;
  bool drawn = false;
  return [total, sent, drawn](const std::string& record, long long) mutable -> std::string {
    // An empty record closes the bar's line, but only if one was drawn.
    if (record.empty()) return drawn ? "\n" : "";
    if (record.rfind(kSendRecord, 0) != 0) return "";
    // The record is the text sent and the line feed the trace adds.
    sent += record.size() - (sizeof kSendRecord - 1) - 1;
    // sent counts all DATA text, not just attachments, so it is capped to keep filled within
    // kBarWidth.
    unsigned long long shown = std::min(sent, total);
    int filled = total > 0 ? static_cast<int>(shown * kBarWidth / total) : kBarWidth;
    char line[160];
    std::snprintf(line, sizeof line, "\rorvnotify: mail: [%-*s] %5.1f of %.1f MiB", kBarWidth,
                  std::string(static_cast<size_t>(filled), '#').c_str(), static_cast<double>(shown) / kMiB,
                  static_cast<double>(total) / kMiB);
    drawn = true;
    return line;
  };
}

}  // namespace cli
