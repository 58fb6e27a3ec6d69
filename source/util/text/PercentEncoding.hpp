// Percent-encoding of URL parts (RFC 3986 section 2.1) and its reverse.
#pragma once

#include <string>

// The value of one hexadecimal digit (either case), or -1.
int HexDigitValue(char c);

// text with every byte outside RFC 3986's unreserved set (ALPHA DIGIT - . _ ~) and
// outside keep written as %XX.
std::string PercentEncoded(const std::string& text, const char* keep = "");

// text with its %XX escapes decoded into *out; with plusIsBlank a "+" is a blank (form
// encoding, as in a query). false for a '%' not followed by two hex digits.
bool PercentDecoded(const std::string& text, bool plusIsBlank, std::string* out);
