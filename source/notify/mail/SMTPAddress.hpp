// Sender and recipient texts of the mail object in their two forms: the envelope
// form for MAIL FROM and RCPT TO ("<addr>", recipients joined by ",") and the header
// form for From and To (an optional display name, quoted when it is ASCII, else as RFC
// 2047 encoded words, then "<addr>").
//
//   sender     = [ DQUOTE name DQUOTE *SP / phrase *SP ] [ "<" ] address [ ">" ]
//   phrase     = the text before "<" (an unquoted display name, RFC 5322 3.4)
//   recipients = sender *( ( "," / ";" ) sender )
#pragma once

#include <string>

struct SMTPAddresses {
  std::string envelopeFrom, headerFrom;
  std::string envelopeTo, headerTo;
};

// One address: true when it parses; strict mode also wants exactly one "@". An
// address with a control byte (CR, LF, ...) or a byte of 128 and above never parses.
bool ParseMailAddress(const std::string& text, std::string* displayName, std::string* address, bool strict);

// Fills all four forms; false when no recipient was taken or an entry does not parse.
bool ParseMailAddresses(const std::string& from, const std::string& to, const char* charset, SMTPAddresses* out);

// The first envelope address ("<...>" of the sender, then each recipient) over the RFC
// 5321 4.5.3.1 limits: local part 64 octets, domain 255, path with its brackets 256;
// "" when every one is within them.
std::string OverlongPath(const SMTPAddresses& addresses);

// True when the text holds a CR or LF: such a sender, recipient list or charset name is
// refused before anything is sent, so it cannot add a header or an SMTP command.
bool HasLineBreak(const std::string& text);
// Charset names go into headers as they are: printable ASCII without blanks or quotes.
bool IsSafeCharsetName(const char* charset);
