// The user's language and codeset from the POSIX locale variables (see Locale.hpp).
#include "source/platform/Locale.hpp"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace {

// The first of the variables that is set and not empty; null when none is.
const char* FirstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

}  // namespace

std::string LocaleLanguageAbbreviation() {
  const char* value = FirstSet({"LC_ALL", "LC_MESSAGES", "LANG"});
  if (value == nullptr) return "ENU";
  std::string locale = value;  // ll[_CC][.charset][@modifier]
  std::string language = locale.substr(0, locale.find_first_of("_.@"));
  if (language == "ja") return "JPN";
  if (language == "ko") return "KOR";
  if (language == "zh") {
    std::string territory = locale.size() > 3 && locale[2] == '_' ? locale.substr(3, 2) : "";
    return (territory == "TW" || territory == "HK" || territory == "MO") ? "CHT" : "CHS";
  }
  return "ENU";
}

std::string LocaleCodeset() {
  // glibc loads and frees locale data in a cache all threads share, under a lock of its
  // own that the thread checker cannot see: threads that ask at once (outbox workers
  // composing mails) take turns here, so that no report hides a real race.
  static std::mutex turns;
  const std::lock_guard<std::mutex> lock(turns);
  // A locale object of its own: the process locale (setlocale) is the host's business.
  locale_t ctype = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (ctype != static_cast<locale_t>(0)) {
    std::string codeset = nl_langinfo_l(CODESET, ctype);
    freelocale(ctype);
    return codeset;
  }
  const char* value = FirstSet({"LC_ALL", "LC_CTYPE", "LANG"});
  if (value == nullptr) return "";
  const char* dot = std::strchr(value, '.');
  if (dot == nullptr) return "";
  std::string codeset = dot + 1;
  return codeset.substr(0, codeset.find('@'));
}

bool LocaleIsUtf8() {
  std::string codeset = LocaleCodeset();
  return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "utf8") == 0;
}

bool LocaleHidesFrames() { return LocaleLanguageAbbreviation() == "KOR"; }
