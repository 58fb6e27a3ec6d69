// A channel's request, declared once as data: one row per field. Every reader walks the
// same rows: the command line (options, --help, the man page's lists), the JSON form,
// the destination URL's query options, the config file's keys and the outbox's stored
// item. Adding a field to a channel is one row in its channel's *Request.cpp.
//
// Names are written with '_' ("proxy_host"): that is the JSON, URL and config key; the
// command line spells it "--proxy-host". Keys written with '-' are read as the same field.
//
// A secret field ("password") is never taken from the command line. It is given as
// NAME_file (the first line of a file), NAME_env (an environment variable) or, in a
// config file, JSON or URL, inline; an inline secret is masked wherever a request is
// shown and refused where it would be stored (the outbox).
#pragma once

#include <cstddef>

enum class FieldKind {
  kText,    // a string
  kList,    // several strings: a JSON array, a repeated option, a comma-separated URL value
  kNumber,  // a whole number from 0 to max
  kChoice,  // one of the words of choices ("starttls|implicit|none")
  kFlag,    // true or false: a bare option, "1"/"0" or true/false in a URL, JSON or config
};

enum FieldFlags : unsigned {
  kOptional = 0,
  kRequired = 1u << 0,  // validate refuses a request without it
  kSecret = 1u << 1,    // see above: NAME_file, NAME_env or inline (masked)
  kOperand = 1u << 2,   // the command line's operands fill it, in row order; "-" reads standard input
  kHidden = 1u << 3,    // not an option of the command line (filled by its operand or its URL)
  kNonZero = 1u << 4,   // a number from 1 (a port, a time-out)
  kFile = 1u << 5,      // the path of a file read when the request is delivered, each item's in a list
                        // (the command line checks a single one first)
  kHeaderLines = 1u << 6,  // "Name: value" lines whose values may carry credentials: masked where shown
  kNamedFiles = 1u << 7,   // "Name: FILE" items: FILE is read when the request is delivered
  kAtFile = 1u << 8,       // a value "@FILE" stands for the contents of FILE, read when the request is delivered
};

struct RequestField {
  const char* name;         // "proxy_host"
  FieldKind kind;
  unsigned flags;           // FieldFlags
  const char* fallback;     // the value when absent (null: none); a secret's: the environment variable read then
  unsigned long max;        // kNumber: largest value; kText/kList: longest item in bytes (0: the request's limit)
  const char* choices;      // kChoice: "a|b|c"
  char shortName;           // the command line's -X (0: none)
  const char* placeholder;  // --help's value name ("HOST"); for kFlag null
  const char* help;         // one line for --help ("\n" continues it)
};

// The notification's severity, a field of every request, for a channel that has nowhere
// to carry it: taken (a config entry, a send --severity, an outbox item) and not sent.
#define ORV_SEVERITY_NOT_CARRIED(what)                                                                  \
  {"severity", FieldKind::kChoice, kOptional, nullptr, 0, "info|warning|error|critical", 0, "LEVEL", \
   "the notification's severity: info, warning, error or critical (" what "\nhas no field for it)"}

template <size_t N>
constexpr size_t FieldCount(const RequestField (&)[N]) {
  return N;
}
