// SMTP data transparency (RFC 5321 section 4.5.2) over a whole text.
#include "source/notify/mail/SMTPDotStuffing.hpp"

std::string DotStuffed(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  CSMTPDotStuffer stuffer;
  for (char c : text) stuffer.Put(c, &out);
  return out;
}
