// The transfer encoding of a text part (RFC 2045 section 6) and the quoted-printable
// encoder (RFC 2045 section 6.7).
//
// 7bit carries only octets 1 to 127 (RFC 2045 section 2.7), in lines of at most 998 bytes
// (RFC 5321 section 4.5.3.1.6, RFC 5322 section 2.1.1); servers reject or break
// longer lines. A text that is seven-bit but for its long lines goes quoted-printable,
// which folds them with soft line breaks; 8-bit text, and text in an ISO-2022 charset
// (whose escape sequences quoted-printable would make unreadable), goes base64.
#pragma once

#include <string>

enum class TextEncoding { kSevenBit, kQuotedPrintable, kBase64 };

TextEncoding ChooseTextEncoding(const std::string& text, const char* charset);
// "7bit", "quoted-printable", "base64".
const char* TextEncodingName(TextEncoding encoding);

// Quoted-printable in lines of at most 76 characters. Every CR LF or LF of the text is
// a line break (CR LF on the wire); "=", controls and 8-bit bytes, a blank before a line
// break and a "." at the start of a line are escaped (so no line needs dot-stuffing).
// Ends in a soft line break, so the text decodes to exactly its bytes when the caller
// ends the part with CR LF.
std::string QuotedPrintable(const std::string& text);

// The text with every line break as CR LF: a lone LF (or lone CR) becomes CR LF, as
// RFC 5321 2.3.8 wants of every line on the wire.
std::string WithCrLfLineEnds(const std::string& text);
