// Stand-in for the thread locale's abbreviated language name: the language of
// LC_ALL, LC_MESSAGES or LANG (first one set) as the three letters Windows uses for
// the few languages the library distinguishes ("JPN", "CHT", "CHS", "KOR"); any other
// language gives "ENU".
#pragma once

#include <string>

std::string LocaleLanguageAbbreviation();

// True when the language of the messages locale (LC_ALL, LC_MESSAGES, LANG) is Korean;
// printed tables then carry no frame lines.
bool LocaleHidesFrames();
