// Message-IDs of both mail composers (RFC 5322 section 3.6.4).
#include "source/notify/mail/SMTPMessageId.hpp"

#include <strings.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "source/util/net/LocalHostCache.hpp"

namespace {

// Builds a Message-ID by joining a process-wide random value, the time, the pid and a counter to a
// domain. NewMessageId asks for the local host name and passes it with the sender to
// MessageIdDomain, which takes the first candidate that IsDotAtom accepts. The random value and
// the counter are shared by all threads, one set under call_once and the other atomic.
bool IsAtomText(char c) {
  // RFC 5322 atext less the characters that readers quote or mistake for syntax.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// dot-atom-text: atoms of atext joined by single dots.
bool IsDotAtom(const std::string& text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      // Reading i + 1 stays inside the text, because a dot in last place was rejected above.
      if (text[i + 1] == '.') return false;
    } else if (!IsAtomText(text[i])) {
      return false;
    }
  }
  return true;
}

std::string SenderDomain(const std::string& sender) {
  size_t at = sender.rfind('@');
  if (at == std::string::npos) return "";
  std::string domain = sender.substr(at + 1);
  size_t end = domain.find_first_of("> \t");
  return domain.substr(0, end);
}

uint64_t ProcessRandom() {
  static uint64_t value = 0;
  static std::once_flag once;
  std::call_once(once, [] {
    uint64_t drawn = 0;
    if (getrandom(&drawn, sizeof drawn, 0) != static_cast<ssize_t>(sizeof drawn)) {
      // No entropy source: the clock's nanoseconds still set processes apart.
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      drawn = (static_cast<uint64_t>(now.tv_nsec) << 32) ^ static_cast<uint64_t>(now.tv_sec) ^
              static_cast<uint64_t>(getpid());
    }
    value = drawn;
  });
  return value;
}

std::atomic<uint32_t> g_counter{0};

}  // namespace

std::string MessageIdDomain(const std::string& hostName, const std::string& sender) {
  const bool qualified = hostName.find('.') != std::string::npos && strncasecmp(hostName.c_str(), "localhost", 9) != 0;
  if (qualified && IsDotAtom(hostName)) return hostName;
  std::string domain = SenderDomain(sender);
  // A sender without an at sign gives an empty domain, which IsDotAtom refuses, so the fixed name
  // is used.
  if (IsDotAtom(domain)) return domain;
  return "localhost";
}

std::string NewMessageId(const std::string& sender) {
  LocalHostAnswer local;
  CachedLocalHost(&local);  // no answer: the domain comes from the sender
  const std::string& host = local.canonicalName;
  // The longest result is 52 characters: 16 + 16 + 8 + 8 hex digits, three dots and the
  // terminator.
  char left[96];
  std::snprintf(left, sizeof left, "%016llx.%llx.%x.%x", static_cast<unsigned long long>(ProcessRandom()),
                static_cast<unsigned long long>(std::time(nullptr)), static_cast<unsigned>(getpid()),
                static_cast<unsigned>(g_counter.fetch_add(1)));
  return std::string(left) + "@" + MessageIdDomain(host, sender);
}
