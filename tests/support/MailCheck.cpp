// Reading delivered messages back from the exim peer's maildir.
#include "support/MailCheck.hpp"

#include <openssl/sha.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <sstream>

#include "support/TestEnv.hpp"

namespace orvtest {

namespace {

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 't') out += '\t';
    else if (c == '\\') out += '\\';
    else if (c == 'x' || c == 'u' || c == 'U') {
      int digits = c == 'x' ? 2 : c == 'u' ? 4 : 8;
      unsigned long cp = std::stoul(s.substr(i + 1, static_cast<size_t>(digits)), nullptr, 16);
      // Leaves i on the last digit; the loop's own step then moves past it.
      i += static_cast<size_t>(digits);
      // UTF-8 of the code point
      if (cp < 0x80) out += static_cast<char>(cp);
      else if (cp < 0x800) out += static_cast<char>(0xC0 | (cp >> 6)), out += static_cast<char>(0x80 | (cp & 0x3F));
      else if (cp < 0x10000)
        out += static_cast<char>(0xE0 | (cp >> 12)), out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
            out += static_cast<char>(0x80 | (cp & 0x3F));
      else
        out += static_cast<char>(0xF0 | (cp >> 18)), out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += '\\';
      out += c;
    }
  }
  return out;
}

DeliveredMail ReadOnce(const std::string& token) {
  DeliveredMail mail;
  std::string script = std::string(std::getenv("ORV_SOURCE_DIR") ? std::getenv("ORV_SOURCE_DIR") : ".") +
                       "/tests/support/mail_check.py";
  std::string output;
  // Path and token stand in single quotes for the shell, so neither may contain one. The exit
  // status is not looked at: a script that prints nothing leaves the result at its defaults.
  RunCommand("python3 " + script + " '" + PeerValue("exim", "maildir") + "' '" + token + "'", &output);
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    // Splits at the first equals sign, so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "count") mail.count = std::stoi(value);
    else mail.values[key] = Unescape(value);
  }
  return mail;
}

}  // namespace

DeliveredMail FindDelivered(const std::string& token, int expectedCount) {
  DeliveredMail mail;
  WaitUntil([&] {
    mail = ReadOnce(token);
    // More copies than expected also end the wait, so callers can see duplicates. On a timeout the
    // last reading is returned, and the count tells.
    return mail.count >= expectedCount;
  }, std::chrono::seconds(15));
  return mail;
}

std::string ArrivalLogLine(const std::string& token) {
  // The delivery process may still be writing its line when the file is there.
  std::string log;
  WaitUntil([&] {
    log = ReadFile(PeerDir("exim") + "/log/mainlog");
    return log.find(token) != std::string::npos;
  });
  size_t at = log.find(token);
  if (at == std::string::npos) return "";
  size_t lineStart = log.rfind('\n', at);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  // "YYYY-MM-DD HH:MM:SS ID => ..."
  const size_t idStart = lineStart + 20;
  // The 20 skipped characters are 10 of date, 8 of time and a blank after each; the ID runs up to
  // the next blank.
  std::string id = log.substr(idStart, log.find(' ', idStart) - idStart);
  // The token's line only supplies the ID. The arrival line has the same ID followed by "<=", and
  // may stand earlier in the log.
  size_t arrival = log.find(id + " <= ");
  if (arrival == std::string::npos) return "";
  return log.substr(arrival, log.find('\n', arrival) - arrival);
}

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  char hex[2 * SHA256_DIGEST_LENGTH + 1];
  // Each step writes two digits and a NUL, which the next step overwrites; the last NUL ends the
  // string.
  for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

std::string UniqueToken(const std::string& prefix) {
  static std::atomic<int> counter{0};
  // The process ID keeps parallel test programs apart, the counter the calls within one. The "x"
  // stops the numbers from running together: 1 and 23 would otherwise equal 12 and 3.
  return prefix + std::to_string(::getpid()) + "x" + std::to_string(counter++);
}

}  // namespace orvtest
