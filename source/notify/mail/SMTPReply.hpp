// CSMTPReply: collects one SMTP reply (RFC 5321 section 4.2) from the pieces that
// recv delivers and judges it for the mail session: the code, the EHLO capabilities
// (RFC 4954 AUTH) and host names, the CRAM-MD5 challenge (RFC 2195), and the result
// code that the session's current command makes of it.
//
//   reply   = *( code "-" text CRLF ) code [ SP text ] CRLF
//
// A reply is complete when its last line (a code followed by a blank or the line end)
// has arrived, however the bytes were cut into pieces; it may not grow beyond
// smtp_limits::kReplyMax. Not thread-safe; one per session.
#pragma once

#include <string>

#include "orvnotify/orvnotify_mail.h"

// What the reply judge reads from and writes to the session.
struct SMTPReplyContext {
  // The step whose reply is read: "NONE" (the greeting), "HELO", "EHLO", "AUTH", "FROM",
  // "RCPT", "DATA" (the DATA command), "END" (the end of the message data), "QUIT", "RSET".
  const char* command = "NONE";
  bool authLast = false;  // the AUTH step whose reply ends the exchange (235, not 334)
  ORV_AuthMethod method = AUTH_NONE;
  bool haveUser = false;  // a user name is configured
  // Updated by Judge:
  int lastCode = 0;
  bool esmtp = false;      // the greeting contained "ESMTP" (only noted with a user name)
  bool authOffered = false;  // an EHLO reply advertised AUTH
  bool firstEhloReply = true;  // host names are taken from the first EHLO reply only
  std::string shortHost, fullHost;
  std::string challenge;  // base64 text of the last 334 reply while CRAM-MD5 is configured
};

class CSMTPReply {
 public:
  enum Progress { kIncomplete, kComplete, kTooLong };
  enum { kReadAnother = 1 };  // Judge: the session reads one more reply

  // Adds received bytes; tells whether the reply is complete.
  Progress Feed(const char* data, int length);
  // The result of a complete reply: 0 (or a pending -4000034), a failure code, or
  // kReadAnother when EHLO got a code that calls for another reply.
  int Judge(SMTPReplyContext& ctx, int* extraReads) const;
  void Clear() { m_text.clear(); }

  const std::string& Text() const { return m_text; }  // every byte of the reply
  static int ParseCode(const char* text);  // C atoi rules on the first line
  // Whether one line (without its line end) ends a reply: anything but "ddd-" does, so a
  // server that answers without a code cannot keep the client reading.
  static bool IsLastLine(const std::string& line) { return !(line.size() > 3 && line[3] == '-'); }
  // Whether an EHLO reply (RFC 5321 4.1.1.1) offers the extension: a line "250-KEYWORD"
  // or "250 KEYWORD", the keyword in any case, alone or before its parameters.
  static bool OffersExtension(const std::string& ehloReply, const char* keyword);
  // Whether code lets the session go on after that step: RFC 5321 4.3.2 (220 greeting;
  // 250 to HELO, EHLO, MAIL and the end of data; 250 or 251 to RCPT; 354 to DATA; 221 to
  // QUIT) and RFC 4954 4 for AUTH (334 to go on, 235 at its last step).
  static bool Allows(const char* command, int code, bool authLast = false);

 private:
  bool LastLineComplete() const;
  std::string m_text;
};
