/*
 * Builds and picks apart Passport text by plain string search, without touching the network.
 * PassportAuthorization joins its parts in a fixed order and escapes the dots of the host and the
 * '@' of the account. The two extractors leave their output alone when they return false.
 */
#include "source/notify/im/msn/MsnPassport.hpp"

namespace msn {
namespace {

std::string ReplaceAll(const std::string& text, char from, const char* to) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string PassportAuthorization(const std::string& serviceHost, const std::string& account,
                                  const std::string& password, const std::string& challenge) {
  std::string value = "Passport1.4 OrgVerb=GET,OrgURL=http%3A%2F%2F";
  value += ReplaceAll(serviceHost, '.', "%2E");
  value += ",sign-in=";
  value += ReplaceAll(account, '@', "%40");
  value += ",pwd=";
  value += password;
  value += ',';
  value += challenge;
  return value;
}

bool ExtractTicket(const std::string& authenticationInfo, std::string& ticket) {
  static const std::string kStart = "from-PP='";
  static const std::string kEnd = "',ru=http:";
  size_t start = authenticationInfo.find(kStart + "t=");
  if (start == std::string::npos) return false;
  // Skips from-PP=' but not t=, which belongs to the ticket: from-PP='t=ab',ru=http: gives t=ab.
  start += kStart.size();
  size_t end = authenticationInfo.find(kEnd, start);
  if (end == std::string::npos || end == start) return false;
  ticket = authenticationInfo.substr(start, end - start);
  return true;
}

bool PassportStatus(const std::string& authenticationInfo, char& status) {
  static const std::string kMarker = "da-status=";
  size_t at = authenticationInfo.find(kMarker);
  if (at == std::string::npos) return false;
  size_t next = at + kMarker.size();
  // A marker at the very end still counts as found, with '\0' as the status.
  status = next < authenticationInfo.size() ? authenticationInfo[next] : '\0';
  return true;
}

}  // namespace msn
