// Texts of the MSN line protocol that do not depend on a connection: the challenge
// answer, the escaping of the message header's font and charset values, and the header.
#pragma once

#include <cstddef>
#include <string>

namespace msn {

// MD5 over the challenge followed by the client key, as 32 lower-case hex digits: the
// body of the QRY answer.
std::string ChallengeAnswer(const std::string& challenge, const std::string& clientKey);

// Bytes that are not kept become "%XX" (upper-case hex). The charset escape keeps every
// printable ASCII character (space included); the font escape keeps letters and digits.
std::string EscapeCharset(const std::string& text);
std::string EscapeFont(const std::string& text);

// The MIME header of a text message: UTF-8, the default font, ending in the blank line.
const std::string& MessageHeader();

}  // namespace msn
