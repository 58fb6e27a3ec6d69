// CSMTPReply: reading and judging one SMTP reply (RFC 5321 4.2, RFC 4954, RFC 2195).
#include "source/notify/mail/SMTPReply.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "frame/DebugTrace.hpp"
#include "source/notify/mail/SMTPLimits.hpp"

namespace {

const char kLabel[] = "CSMTPMailImpl::RecvResponse";

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

bool IsOneOf(int code, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

// "250-mail.example.org Hello ..." gives "mail.example.org": the text between the first
// dash and the first blank or line end after it. A single-line reply gives nothing.
void TakeHostNames(const std::string& text, SMTPReplyContext& ctx) {
  size_t dash = text.find('-');
  size_t end = text.find_first_of(" \r\n");
  if (dash == std::string::npos || end == std::string::npos || end <= dash) return;
  std::string full = text.substr(dash + 1, end - dash - 1);
  if (full.size() > static_cast<size_t>(smtp_limits::kHostNameMax)) full.resize(smtp_limits::kHostNameMax);
  ctx.fullHost = full;
  ctx.shortHost = full.substr(0, full.find('.'));
}

}  // namespace

// atoi's reading (leading blanks, a sign, digits; 0 without any), defined on overflow too.
int CSMTPReply::ParseCode(const char* text) {
  long code = std::strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(code, INT_MIN, INT_MAX));
}

bool CSMTPReply::Allows(const char* command, int code, bool authLast) {
  struct Step {
    const char* command;
    int first, second;  // the replies that let it go on (second 0: only one)
  };
  static const Step kSteps[] = {{"NONE", 220, 0}, {"HELO", 250, 0}, {"EHLO", 250, 0}, {"FROM", 250, 0},
                                {"RCPT", 250, 251}, {"DATA", 354, 0}, {"END", 250, 0}, {"QUIT", 221, 0}, {"RSET", 250, 0}};
  if (strcasecmp(command, "AUTH") == 0) return code == (authLast ? 235 : 334);
  for (const Step& step : kSteps)
    if (strcasecmp(command, step.command) == 0) return code == step.first || (step.second != 0 && code == step.second);
  return false;
}

bool CSMTPReply::OffersExtension(const std::string& ehloReply, const char* keyword) {
  const size_t length = std::strlen(keyword);
  size_t start = 0;
  while (start < ehloReply.size()) {
    size_t end = ehloReply.find('\n', start);
    if (end == std::string::npos) end = ehloReply.size();
    std::string line = ehloReply.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.size() >= 4 + length && line.compare(0, 3, "250") == 0 && (line[3] == '-' || line[3] == ' ') &&
        strncasecmp(line.c_str() + 4, keyword, length) == 0 && (line.size() == 4 + length || line[4 + length] == ' '))
      return true;
    start = end + 1;
  }
  return false;
}

bool CSMTPReply::LastLineComplete() const {
  if (m_text.empty() || m_text.back() != '\n') return false;
  // Start of the last line: after the line feed that ends the one before it.
  size_t start = m_text.size() >= 2 ? m_text.rfind('\n', m_text.size() - 2) : std::string::npos;
  start = (start == std::string::npos) ? 0 : start + 1;
  // A continuation line is "ddd-"; anything else ends the reply (a server that
  // answers without a code must not keep the client reading).
  return !(m_text.size() - start > 3 && m_text[start + 3] == '-');
}

CSMTPReply::Progress CSMTPReply::Feed(const char* data, int length) {
  if (length > 0) m_text.append(data, static_cast<size_t>(length));
  if (m_text.size() > static_cast<size_t>(smtp_limits::kReplyMax)) return kTooLong;
  return LastLineComplete() ? kComplete : kIncomplete;
}

int CSMTPReply::Judge(SMTPReplyContext& ctx, int* extraReads) const {
  const std::string& text = m_text;
  const int code = ParseCode(text.c_str());
  ctx.lastCode = code;

  if (code == 220 && ctx.haveUser && Contains(text, "ESMTP")) ctx.esmtp = true;

  const bool ehlo = strcasecmp(ctx.command, "EHLO") == 0;
  if (code == 250) {
    if (Contains(text, "AUTH")) {
      ctx.authOffered = true;
      bool offered = true;
      if (ctx.method == AUTH_LOGIN) offered = Contains(text, "LOGIN");
      if (ctx.method == AUTH_PLAIN) offered = Contains(text, "PLAIN");
      if (ctx.method == AUTH_CRAM_MD5) offered = Contains(text, "CRAM-MD5");
      if (!offered) {
        DebugTrace(ORV_TRACE_ERROR, kLabel, "unsupported authentication mechanism\n");
        return ORV_MAIL_AUTH_UNSUPPORTED;
      }
    }
    if (ehlo && ctx.firstEhloReply) {
      ctx.firstEhloReply = false;
      TakeHostNames(text, ctx);
    }
  }

  // EHLO answered with something other than a final verdict (a late greeting, say):
  // read the next reply, a bounded number of times.
  if (ehlo && !IsOneOf(code, {550, 501, 502, 504, 421, 500, 250}) && *extraReads < smtp_limits::kLateReplyReads) {
    ++*extraReads;
    return kReadAnother;
  }

  if (std::strcmp(ctx.command, "AUTH") == 0) {
    if (IsOneOf(code, {500, 501, 535, 530, 534, 538, 454, 432})) return ORV_MAIL_REFUSED;
    if (code == 503 || code == 504) {
      DebugTrace(ORV_TRACE_ERROR, kLabel, "unsupported authentication mechanism\n");
      return ORV_MAIL_AUTH_UNSUPPORTED;
    }
    if (code == 334 && ctx.method == AUTH_CRAM_MD5) {
      size_t blank = text.find(' ');
      size_t cr = text.find('\r');
      ctx.challenge.clear();
      if (blank != std::string::npos) {
        size_t end = (cr == std::string::npos || cr < blank) ? text.find('\n', blank) : cr;
        ctx.challenge = text.substr(blank + 1, end == std::string::npos ? std::string::npos : end - blank - 1);
      }
    }
  }
  if ((std::strcmp(ctx.command, "FROM") == 0 && code == 553) || (std::strcmp(ctx.command, "RCPT") == 0 && code == 550))
    return ORV_MAIL_REFUSED;
  if (Allows(ctx.command, code, ctx.authLast)) return 0;
  DebugTrace(ORV_TRACE_ERROR, kLabel, "Unexpected code received =%d\n", code);
  return ORV_MAIL_UNEXPECTED_REPLY;
}
