// Header lines of a message as RFC 5322 2.2.3 wants them: folded (CR LF before a blank)
// so that no line is over 998 octets and most stay under 78, with the encoded words of
// RFC 2047 (at most 75 characters each, already on lines of their own) kept whole.
//
//   Subject: a long text that goes on\r\n and on\r\n
//   To: <a@example.org>,<b@example.org>,\r\n <c@example.org>\r\n
//
// Pure functions; safe on any thread.
#pragma once

#include <string>

enum class HeaderKind {
  kUnstructured,  // Subject: folded at its own blanks only
  kAddressList,   // From, To: also after each "," (a blank is added there, which RFC 5322 3.4 allows)
};

// "Name: value" folded, with its CR LF. A run without blanks that would still be over
// the line limit does not occur: an unstructured value with one goes as encoded words
// (FoldedSubject).
std::string FoldedHeader(const std::string& name, const std::string& value, HeaderKind kind);

// A subject as it goes out: its encoded words in charset (EncodedWord), or, for plain
// ASCII with a run of over 900 octets without a blank, encoded words all the same, so
// that it folds.
std::string FoldableSubject(const std::string& subject, const char* charset);
