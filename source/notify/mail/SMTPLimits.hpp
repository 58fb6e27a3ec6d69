// Named caps and sizes of the e-mail code, in one place.
#pragma once

#include <cstddef>

namespace smtp_limits {

constexpr int kRecvChunk = 8192;        // one read of a reply (mail object)
constexpr int kReplyMax = 64 * 1024;    // a whole reply, all its lines, across reads
constexpr int kLateReplyReads = 3;      // extra replies read while EHLO gets an odd code
constexpr int kDataPiece = 2048;        // message data goes out in pieces of at most this
constexpr int kBase64Line = 76;         // characters per base64 line of a MIME body
constexpr int kEncodeBlockPieces = 32;  // attachments are encoded, message data sent, this many pieces at a time
constexpr size_t kQuotedPrintableLine = 76;  // characters per quoted-printable line (RFC 2045 6.7)
constexpr int kMaxLineLength = 998;     // bytes of a line before its CR LF (RFC 5321 4.5.3.1.6)
constexpr int kFieldMax = 127;          // server, charset, user, password of the mail object
constexpr int kHostNameMax = 255;       // host name taken from the EHLO reply
constexpr int kCharsetNameMax = 64;     // charset names of the record form
constexpr int kEncodedPiece = 50;       // input bytes per RFC 2047 encoded word, at most
constexpr size_t kEncodedWordMax = 75;  // characters of one encoded word (RFC 2047 2)
constexpr size_t kHeaderFoldAt = 78;    // header lines are folded before this (RFC 5322 2.1.1)
constexpr size_t kHeaderRunMax = 900;   // a header run without blanks longer than this goes as encoded words
constexpr int kChannelMessageMax = 1024;  // text of a channel message is cut here
constexpr int kChannelReplyMax = 4096;    // reply scratch buffer of the channel sender
constexpr int kFactoryServerMax = 256;
constexpr int kFactoryAddressMax = 64;

}  // namespace smtp_limits
