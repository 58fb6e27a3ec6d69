// Stand-ins for the thread locale: the abbreviated language name and the codeset.
//
// LocaleLanguageAbbreviation: the language of LC_ALL, LC_MESSAGES or LANG (first one
// set) as the three letters Windows uses for the few languages the library
// distinguishes ("JPN", "CHT", "CHS", "KOR"); any other language gives "ENU".
//
// LocaleCodeset: the codeset of the character type locale (LC_ALL, LC_CTYPE, LANG), as
// nl_langinfo(CODESET) names it ("UTF-8", "EUC-JP", "ANSI_X3.4-1968"). A locale that
// is not installed still names its codeset after the dot ("ja_JP.eucJP"); "" when
// nothing names one. Reads the environment, never changes the process locale; safe on
// any thread.
#pragma once

#include <string>

std::string LocaleLanguageAbbreviation();
std::string LocaleCodeset();
// The codeset is UTF-8 (however it is spelt: "UTF-8", "utf8").
bool LocaleIsUtf8();

// True when the language of the messages locale (LC_ALL, LC_MESSAGES, LANG) is Korean;
// printed tables then carry no frame lines.
bool LocaleHidesFrames();
