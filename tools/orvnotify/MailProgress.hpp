// The progress bar of orvnotify mail: bytes of the message sent out of the expected
// total, drawn in place on a terminal while large attachments go out.
#pragma once

#include <string>
#include <vector>

#include "TraceDialogue.hpp"

namespace cli {

// Attachments of more than this many bytes in all earn a bar.
constexpr unsigned long long kProgressThreshold = 1024 * 1024;

// The bytes the attachments add to the message: Base64 (RFC 2045 6.8) in lines of 76
// characters and CR LF. 0 when a file cannot be read (the library will say so).
unsigned long long EncodedAttachmentBytes(const std::vector<std::string>& files);

// A renderer that counts the DATA the SMTP session sends and redraws the bar.
TraceRenderer MailProgressBar(unsigned long long total);

}  // namespace cli
