// Small helpers on 0-terminated byte texts: case-insensitive comparison and search,
// character-class checks, in-place trims, the RFC 822 date (RFC 822 section 5, as
// amended by RFC 1123), form URL encoding, cookie domain matching (RFC 2109 4.3.2),
// byte order, ASCII widening and path joining. All are safe on any thread.
#pragma once

#include <string>

#include <cstddef>
#include <cstdint>

// Compares at most n bytes ignoring case (the C toupper mapping). A null text sorts
// before any other; the result is -1, 0 or 1.
int StrNICmp(const char* a, const char* b, size_t n);

// First position of pattern in text ignoring case, or null (also for null arguments).
const char* StrIStr(const char* text, const char* pattern);
char* StrIStr(char* text, const char* pattern);

// Not empty, and every byte a decimal digit or one of set's bytes (set may be null).
bool IsDigitsOrIn(const char* text, const char* set);
// Not empty, and every byte an ASCII letter, a digit, "-" or "_".
bool IsStandardComputerName(const char* text);
// Exactly four dot-separated groups of 1 to 3 decimal digits, each 0 to 255.
bool IsDottedQuad(const char* text);

// Remove blanks, TAB, CR, LF and FF; return the new length (0 for a null text).
int TrimLeftInPlace(char* text);
int TrimRightInPlace(char* text);
int TrimInPlace(char* text);

// The current local time as "Wed, 5 Jun 2024 21:49:08 +0200": weekday, day, month,
// year, time and the offset east of UTC in effect at that moment. Returns a buffer of
// the calling thread that its next call overwrites.
const char* Rfc822Date();

// One byte percent-encoded (RFC 3986 2.1): "%" and two upper-case hex digits.
void AppendPercentEncoded(std::string* out, unsigned char byte);

// Form encoding: letters and digits stay, a blank becomes "+", every other byte "%XX".
// A negative length measures up to the terminator; output may be null to only count.
// Returns the number of output bytes; writes no terminator.
int UrlEncode(const char* text, int length, char* output);

// Cookie domain matching: a ".example.com" domain matches "www.example.com" and
// "example.com"; "ample.com" does not match "www.example.com".
bool DomainMatch(const char* host, const char* domain);

uint32_t ToLittleEndian32(uint32_t value);
uint16_t ToLittleEndian16(uint16_t value);

// Writes each byte of text followed by a 0 byte (UTF-16LE of ASCII), no terminator;
// returns the number of bytes written.
int WidenAscii(void* output, const char* text);

// Directory and name joined by one "/" (a leading "/" or "\" of the name is skipped; a
// final "\" of the directory is written as "/"). Returns 0 when written with its
// terminator, else the size needed, writing nothing.
int JoinPath(char* output, size_t size, const char* directory, const char* name);

// Whether the bytes are well-formed UTF-8 (RFC 3629): no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char* text, size_t length);
// Whether a charset name means UTF-8 ("utf-8", "UTF8", any case).
bool IsUtf8CharsetName(const char* charset);
