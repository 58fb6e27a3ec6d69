// The user's language from the POSIX locale variables (see Locale.hpp).
#include "source/platform/Locale.hpp"

#include <cstdlib>
#include <cstring>

std::string LocaleLanguageAbbreviation() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = std::getenv(name);
    if (value != nullptr && *value != '\0') break;
  }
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

bool LocaleHidesFrames() { return LocaleLanguageAbbreviation() == "KOR"; }
