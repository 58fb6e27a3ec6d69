// Composing the mail object's MIME message (RFC 5322, RFC 2045, RFC 2046, RFC 2047).
#include "source/notify/mail/SMTPComposer.hpp"

#include <locale.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_mail.h"
#include "source/notify/mail/SMTPHeaderFold.hpp"
#include "source/notify/mail/SMTPLimits.hpp"
#include "source/notify/mail/SMTPMessageId.hpp"
#include "source/notify/mail/SMTPMimeText.hpp"
#include "source/notify/mail/SMTPTransferEncoding.hpp"
#include "source/util/text/Base64.hpp"
#include "source/util/text/Random.hpp"

// Writes one complete MIME message to a data sink, piece by piece. ComposeMessage sends the header
// block, then the text part in the encoding chosen for it, then a base64 part for each attachment,
// and last the closing delimiter. One id made at the start ties the parts together through the
// boundary. The first non-zero result from a write ends the work at once and is returned, which
// leaves the message unfinished in the sink.
const char kMailerStamp[] = "Jan  1 2026 00:00:00";

namespace {

// Lets unique_ptr close the attachment on the early returns as well.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n\v\f");
  return s.substr(b, e - b + 1);
}

// Splits at "|"; for ISO-2022-JP the list is in code page 932, whose second bytes of
// double-byte characters can equal "|" and are skipped.
std::vector<std::string> SplitList(const std::string& list, bool shiftJis) {
  std::vector<std::string> items;
  std::string current;
  for (size_t i = 0; i < list.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(list[i]);
    // In code page 932 the bytes 83 7C are one character although 7C alone is the bar, so both are
    // taken at once. A lead byte at the very end has no partner and is handled as a single byte.
    if (shiftJis && IsShiftJisLead(c) && i + 1 < list.size()) {
      current += list[i];
      current += list[++i];
      continue;
    }
    if (c == '|') {
      items.push_back(Trim(current));
      current.clear();
    } else {
      current += list[i];
    }
  }
  // Empty items are kept so that a path and its name still share an index: "a||c" gives three
  // items. An empty list gives one empty item, which ComposeMessage skips.
  items.push_back(Trim(current));
  return items;
}

// The part after the last path separator; a backslash that is the second byte of a
// double-byte character does not count.
std::string BaseName(const std::string& path, bool shiftJis) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (shiftJis && IsShiftJisLead(c)) {
      ++i;
      continue;
    }
    // "C:\logs\a.txt" gives "a.txt"; a path that ends in a separator gives an empty name.
    if (c == '\\' || c == '/') start = i + 1;
  }
  return path.substr(start);
}

int WriteText(CSMTPDataSink& sink, const std::string& text) {
  return sink.Write(text.data(), static_cast<int>(text.size()));
}

}  // namespace

std::string MimeDate() {
  time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char text[64];
  // Mail dates need English day and month names, so this one call formats in the C locale and
  // leaves the process locale alone.
  locale_t c = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  strftime_l(text, sizeof text, "%a, %d %b %Y %H:%M:%S ", &local, c);
  freelocale(c);
  long east = local.tm_gmtoff / 60;  // minutes east of UTC, daylight saving included
  char zone[32];
  // 330 minutes give +0530 and -210 give -0330. The sign is printed with the hours, and labs keeps
  // a second one out of the minutes.
  std::snprintf(zone, sizeof zone, "%+03ld%02ld", east / 60, std::labs(east % 60));
  return std::string(text) + zone;
}

std::string Base64Lines(const std::string& text) {
  CBufferBase64 codec;
  codec.SetBuffer(text.data(), static_cast<int>(text.size()));
  std::string out;
  char line[smtp_limits::kBase64Line];
  int n;
  // EncodeLine returns the number of characters written and 0 at the end, so empty text gives no
  // lines.
  while ((n = codec.EncodeLine(line, sizeof line)) > 0) {
    out.append(line, static_cast<size_t>(n));
    out += "\r\n";
  }
  return out;
}

std::string EncodedBody(const std::string& text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kSevenBit: return text;
    case TextEncoding::kQuotedPrintable: return QuotedPrintable(text);
    case TextEncoding::kBase64: break;
  }
  return Base64Lines(text);
}

// The file is encoded a block of lines at a time (large reads, few system calls) and
// handed on in pieces of whole lines that fit kDataPiece.
int WriteFileBase64(FILE* file, CSMTPDataSink& sink) {
  constexpr int kLine = smtp_limits::kBase64Line + 2;
  // Integer division rounds the piece down to whole lines, counting 2 bytes for each line's CR LF.
  // With a 78-byte line, a limit of 1000 would give 12 lines or 936 bytes. The block is a multiple
  // of this size, so the cuts in the loop fall on line ends.
  constexpr int kPiece = smtp_limits::kDataPiece / kLine * kLine;
  CFileBase64 codec;
  codec.SetFile(file);
  std::vector<char> block(static_cast<size_t>(smtp_limits::kEncodeBlockPieces) * kPiece);
  for (;;) {
    const int n = codec.EncodeLines(block.data(), static_cast<int>(block.size()), smtp_limits::kBase64Line);
    // Earlier blocks may already be in the sink when a read fails, so the caller cannot simply
    // start the part again.
    if (n < 0) return ORV_MAIL_FILE_FAILED;
    if (n == 0) return 0;
    for (int at = 0; at < n; at += kPiece)
      if (int rc = sink.Write(block.data() + at, std::min(kPiece, n - at))) return rc;
  }
}

int ComposeMessage(const SMTPComposeInput& in, const char* charsetArg, CSMTPDataSink& sink) {
  const std::string given = charsetArg != nullptr ? charsetArg : "";
  const std::string charset = given.empty() ? DefaultMailCharset() : given;
  const bool iso2022jp = Lower(given) == "iso-2022-jp";

  // The boundary is a random token: nothing in it a parser could stumble on (a host
  // name like "::1"), and no body line will equal it.
  char token[64];
  std::snprintf(token, sizeof token, "%08X%08X.%X", static_cast<unsigned>(RandomNext()),
                static_cast<unsigned>(RandomNext()), static_cast<unsigned>(static_cast<uint32_t>(std::time(nullptr))));
  const std::string id = token;
  const std::string delimiter = "------" + id;

  // A fixed id lets a receiver recognise the same message sent again.
  const std::string messageId = in.messageId.empty() ? NewMessageId(in.headerFrom) : in.messageId;
  std::string head = "Message-ID: <" + messageId + ">\r\n";
  head += "Date: " + MimeDate() + "\r\n";
  head += std::string("X-Mailer: Halvern OrvNotify ") + kMailerStamp + "\r\n";
  head += "MIME-Version: 1.0\r\n";
  head += FoldedHeader("From", in.headerFrom, HeaderKind::kAddressList);
  head += FoldedHeader("To", in.headerTo, HeaderKind::kAddressList);
  head += FoldedHeader("Subject", FoldableSubject(in.subject, charset.c_str()), HeaderKind::kUnstructured);
  head += "Content-Type: multipart/mixed; boundary=\"----" + id + "\"\r\n\r\n";
  if (int rc = WriteText(sink, head)) return rc;

  const TextEncoding encoding = ChooseTextEncoding(in.message, charset.c_str());
  std::string part = "This is a multi-part message in MIME format.\r\n" + delimiter + "\r\n";
  part += "Content-Type: text/plain; charset=" + charset;
  part += std::string("\r\nContent-Transfer-Encoding: ") + TextEncodingName(encoding) + "\r\n\r\n";
  if (int rc = WriteText(sink, part)) return rc;
  // 7bit text goes as it is but for its line ends: a bare LF is no line end on the wire.
  const std::string body = encoding == TextEncoding::kSevenBit ? WithCrLfLineEnds(in.message)
                                                               : EncodedBody(in.message, encoding);
  if (int rc = WriteText(sink, body)) return rc;
  if (int rc = WriteText(sink, "\r\n\r\n")) return rc;

  std::vector<std::string> paths = SplitList(in.attachmentPaths, iso2022jp);
  std::vector<std::string> names = SplitList(in.attachmentNames, iso2022jp);
  for (size_t i = 0; i < paths.size() && i < names.size(); ++i) {
    if (paths[i].empty() || names[i].empty()) continue;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(paths[i].c_str(), "rb"));
    if (!file) {
      DebugTrace(ORV_TRACE_ERROR, "CSMTPMailImpl::Data", "cannot open the attachment \"%s\"\n", paths[i].c_str());
      return ORV_MAIL_FILE_FAILED;
    }
    const std::string name = EncodedWord(BaseName(names[i], iso2022jp), charset.c_str());
    std::string partHead = delimiter + "\r\n";
    partHead += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
    partHead += "Content-Transfer-Encoding: base64\r\n";
    partHead += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
    if (int rc = WriteText(sink, partHead)) return rc;
    if (int rc = WriteFileBase64(file.get(), sink)) return rc;
  }
  return WriteText(sink, delimiter + "--\r\n");
}
