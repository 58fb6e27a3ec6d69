// The message of the mail object after DATA: RFC 5322 header block and an RFC 2046
// multipart/mixed body with one text part and one base64 part (RFC 2045) per attached
// file, streamed in pieces so that an attachment of any size is never held in memory.
#pragma once

#include <cstdio>
#include <string>

#include "source/notify/mail/SMTPTransferEncoding.hpp"

// Where message bytes go (the session's data writer).
class CSMTPDataSink {
 public:
  virtual ~CSMTPDataSink() = default;
  virtual int Write(const char* data, int length) = 0;  // 0 or a failure code
};

struct SMTPComposeInput {
  std::string headerFrom, headerTo;
  std::string subject, message;
  std::string attachmentPaths, attachmentNames;  // "|"-separated, walked in step
  std::string messageId;                         // fixed id (without <>); "" = a fresh one
};

// Writes the whole message (without the final dot line) to sink; 0, the sink's
// failure, or -4000041 when an attachment cannot be opened or read.
int ComposeMessage(const SMTPComposeInput& in, const char* charset, CSMTPDataSink& sink);

// Streams an open file as base64 lines of 76 characters and CR LF, in pieces of at
// most 2048 bytes; 0, the sink's failure or -4000041 on a read error.
int WriteFileBase64(FILE* file, CSMTPDataSink& sink);
// Base64 of a text in 76-character lines, each followed by CR LF.
std::string Base64Lines(const std::string& text);
// A text part's body in its transfer encoding (the text itself for 7bit).
std::string EncodedBody(const std::string& text, TextEncoding encoding);

// "Date:" value in the C locale: "Tue, 03 Mar 2015 08:31:40 +0100".
std::string MimeDate();
// Fixed build stamp of the X-Mailer header, in the C preprocessor's date and time form.
extern const char kMailerStamp[];
