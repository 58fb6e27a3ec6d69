// Charset conversion of e-mail texts through the process-wide converter. A text that
// cannot be converted (no ICU, unknown charset, no room) stays as it is.
#pragma once

#include <string>

// Converts text from one charset to another into at most capacity bytes. Returns 0,
// or the converter's failure (and then *out is the unconverted text).
int ConvertMailText(const std::string& text, const char* fromCharset, const char* toCharset, size_t capacity,
                    std::string* out);

// A charset name a message may carry: printable ASCII without blanks, quotes, "?" or ";"
// (it goes into headers as it is), and one the converter knows (a name it does not
// know would label text the reader cannot decode). Null or "" passes: the default.
bool IsMailCharsetName(const char* charset);
