// Parsing sender and recipient texts into their envelope and header forms.
#include "source/notify/mail/SMTPAddress.hpp"

#include "source/notify/mail/SMTPMimeText.hpp"

namespace {

// Splits sender and recipient texts into display name and bare address, then rebuilds them as
// envelope and header forms. ParseMailAddresses runs ParseMailAddress leniently on the sender and
// strictly on each recipient, cutting the list at separators outside quotes. One bad recipient
// refuses the whole list, whereas a sender that does not parse is still used in a reduced form.
bool IsBlank(char c) { return c == ' '; }

void TrimTrailingSpace(std::string& s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' ||
                        s.back() == '\v' || s.back() == '\f'))
    s.pop_back();
}

// The display name in a header: printable ASCII as a quoted-string, anything else as
// RFC 2047 encoded words, which may not stand inside quotes (RFC 2047 section 5).
std::string HeaderDisplayName(const std::string& name, const char* charset) {
  std::string encoded = EncodedWord(name, charset);
  // EncodedWord hands back the same text when nothing needs encoding, so a difference marks an
  // encoded name. The trailing space separates the name from the angle bracket.
  if (encoded != name) return encoded + " ";
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\" ";
}

}  // namespace

namespace {

constexpr size_t kLocalPartMax = 64, kDomainMax = 255, kPathMax = 256;

bool PathWithinLimits(const std::string& path) {
  if (path.size() > kPathMax) return false;
  std::string address = path;
  if (address.size() >= 2 && address.front() == '<' && address.back() == '>') address = address.substr(1, address.size() - 2);
  const size_t at = address.rfind('@');
  if (at == std::string::npos) return address.size() <= kLocalPartMax;
  return at <= kLocalPartMax && address.size() - at - 1 <= kDomainMax;
}

}  // namespace

std::string OverlongPath(const SMTPAddresses& addresses) {
  if (!PathWithinLimits(addresses.envelopeFrom)) return addresses.envelopeFrom;
  const std::string& list = addresses.envelopeTo;
  for (size_t start = 0; start <= list.size();) {
    const size_t comma = list.find(',', start);
    std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!PathWithinLimits(entry)) return entry;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return "";
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

bool IsSafeCharsetName(const char* charset) {
  if (charset == nullptr) return true;
  for (const char* p = charset; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // A question mark would end the charset part of an encoded word, and a semicolon or quote
    // would break a Content-Type parameter.
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '?' || c == ';') return false;
  }
  return true;
}

bool ParseMailAddress(const std::string& text, std::string* displayName, std::string* address, bool strict) {
  displayName->clear();
  address->clear();
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  if (i == n) return false;
  if (text[i] == '"') {
    // The name ends at the very next quote; a backslash does not escape one here.
    size_t close = text.find('"', i + 1);
    if (close == std::string::npos) return false;
    *displayName = text.substr(i + 1, close - i - 1);
    i = close + 1;
    while (i < n && IsBlank(text[i])) ++i;
    if (i == n) return false;
  } else if (size_t open = text.find('<', i); open != std::string::npos && open > i) {
    // name-addr without quotes (RFC 5322 3.4): the phrase before the angle bracket.
    std::string phrase = text.substr(i, open - i);
    TrimTrailingSpace(phrase);
    // Bytes of 128 and above may stay, since the name can be encoded later. Control bytes may not,
    // a tab among them.
    for (unsigned char c : phrase)
      if (c < 0x20 || c == 0x7F) return false;
    *displayName = phrase;
    i = open;
  }
  if (text[i] == '<') ++i;
  int ats = 0;
  size_t start = i;
  for (; i < n && text[i] != '>'; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 128 || c < 0x20 || c == 0x7F) return false;
    if (c == '@') ++ats;
  }
  *address = text.substr(start, i - start);
  // The address must end the text: at its end, or at a ">" that is the last byte.
  bool atEnd = i >= n || i == n - 1;
  // The scan of a@b stops at the end and that of <a@b> on the last byte, but <a@b> x leaves text
  // behind and fails. Outside strict mode an empty address such as <> passes.
  return atEnd && (!strict || ats == 1);
}

bool ParseMailAddresses(const std::string& fromText, const std::string& toText, const char* charset,
                        SMTPAddresses* out) {
  *out = SMTPAddresses();
  std::string from = fromText;
  TrimTrailingSpace(from);
  std::string name, address;
  if (ParseMailAddress(from, &name, &address, false)) {
    if (!name.empty()) out->headerFrom = HeaderDisplayName(name, charset);
    if (!address.empty()) {
      out->envelopeFrom = "<" + address + ">";
      out->headerFrom += out->envelopeFrom;
    }
  } else {
    // A sender text that does not parse goes out as it is, blanks made "_"; a control
    // byte (TAB, 0x01, ...) would reach the MAIL command and never does.
    for (unsigned char c : from)
      if (c < 0x20 || c == 0x7F) return false;
    for (char& c : from)
      if (IsBlank(c)) c = '_';
    out->headerFrom = out->envelopeFrom = from;
  }

  std::string to = toText;
  TrimTrailingSpace(to);
  int taken = 0;
  bool inQuote = false;
  std::string entry;
  for (size_t i = 0; i <= to.size(); ++i) {
    char c = i < to.size() ? to[i] : '\0';
    if (c == '"') inQuote = !inQuote;
    if (c == '\0' || (!inQuote && (c == ',' || c == ';'))) {
      TrimTrailingSpace(entry);
      if (!ParseMailAddress(entry, &name, &address, true)) return false;
      if (taken > 0) {
        out->envelopeTo += ",";
        out->headerTo += ",";
      }
      if (!name.empty()) out->headerTo += HeaderDisplayName(name, charset);
      out->envelopeTo += "<" + address + ">";
      out->headerTo += "<" + address + ">";
      ++taken;
      entry.clear();
      continue;
    }
    entry += c;
  }
  return taken > 0;
}
