/*
 * Splits server redirect lines into words and checks them field by field before an address is used
 * for a connection. ParseXfrNs and ParseXfrSb both rest on Words and ParseEndpoint, so a word that
 * is no valid host:port never becomes an Endpoint.
 */
#include "source/notify/im/msn/MsnRedirect.hpp"

namespace msn {
namespace {

constexpr size_t kMaxHostLength = 63;

bool ParsePort(const std::string& text, unsigned short& port) {
  // Five digits at most keep value at 99999 or below, so it cannot overflow before the range test.
  if (text.empty() || text.size() > 5) return false;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = static_cast<unsigned short>(value);
  return true;
}

}  // namespace

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool ParseEndpoint(const std::string& field, Endpoint& out) {
  size_t colon = field.rfind(':');
  // The colon's index is also the host's length: in ab:80 it is 2.
  if (colon == std::string::npos || colon == 0 || colon > kMaxHostLength) return false;
  Endpoint parsed;
  parsed.host = field.substr(0, colon);
  if (parsed.host.find(':') != std::string::npos) return false;
  if (!ParsePort(field.substr(colon + 1), parsed.port)) return false;
  // out changes only after host and port have both passed.
  out = parsed;
  return true;
}

bool IsXfrNs(const std::string& line) {
  std::vector<std::string> words = Words(line);
  return words.size() >= 3 && words[0] == "XFR" && words[2] == "NS";
}

void ParseXfrNs(const std::string& line, std::vector<Endpoint>& out) {
  std::vector<std::string> words = Words(line);
  if (words.size() < 3 || words[0] != "XFR" || words[2] != "NS") return;
  size_t kept = 0;
  for (size_t i = 3; i < words.size() && kept < kMaxNotificationServers; ++i) {
    Endpoint endpoint;
    // The 0 between two addresses has no colon, so it is skipped without using up one of the four
    // places.
    if (ParseEndpoint(words[i], endpoint)) {
      out.push_back(endpoint);
      ++kept;
    }
  }
}

bool ParseXfrSb(const std::string& line, Endpoint& switchboard, std::string& cookie) {
  std::vector<std::string> words = Words(line);
  if (words.size() < 6 || words[0] != "XFR" || words[2] != "SB" || words[4] != "CKI") return false;
  if (!ParseEndpoint(words[3], switchboard)) return false;
  cookie = words[5];
  return !cookie.empty();
}

}  // namespace msn
