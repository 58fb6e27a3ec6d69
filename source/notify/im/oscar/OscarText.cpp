// ICBM text: conversion through the charset converter and the character-safe cut.
#include "source/notify/im/oscar/OscarText.hpp"

#include <vector>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_im.h"
#include "source/util/text/CharsetConverter.hpp"

namespace oscar {
namespace {

// Turns a caller's UTF-8 message into the bytes and character-set field of an ICBM. PrepareText
// looks up the target code page, converts when there is one, and keeps the UTF-8 bytes when that
// fails. CharacterBoundary then finds where the result may be cut, by lead-byte ranges or by the
// UTF-8 bit pattern.
const char* CharsetName(int mulType) {
  switch (mulType) {
    case MUL_GBK:
      return "GBK";
    case MUL_BIG5:
      return "Big5";
    case MUL_SHIFT_JIS:
      return "Shift_JIS";
    case MUL_KOREAN:
      return "windows-949";
    default:
      return nullptr;
  }
}

// Whether b starts a two-byte character in the code page of mulType.
bool IsLeadByte(unsigned char b, int mulType) {
  // Bytes 0xA0 to 0xDF do not start a pair in Shift_JIS, hence the gap between the two ranges.
  if (mulType == MUL_SHIFT_JIS) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return b >= 0x81 && b <= 0xFE;  // GBK, Big5, 949
}

}  // namespace

size_t CharacterBoundary(const std::string& bytes, size_t limit, int mulType) {
  if (bytes.size() <= limit) return bytes.size();
  if (CharsetName(mulType) == nullptr) {
    // UTF-8: never end before a continuation byte (10xxxxxx).
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
    // With limit 400 and a three-byte character starting at 399, byte 400 is a continuation, so
    // the cut moves back to 399.
    return end;
  }
  // The walk starts at the front because a second byte can have the value of a lead byte, so
  // looking back from the limit could not tell them apart. With limit 400, a pair starting at 399
  // would reach 401 and is left out.
  size_t at = 0;
  while (at < bytes.size()) {
    size_t width = IsLeadByte(static_cast<unsigned char>(bytes[at]), mulType) ? 2 : 1;
    if (at + width > limit) break;
    at += width;
  }
  return at;
}

MessageText PrepareText(const char* text, unsigned int length, int mulType) {
  MessageText out;
  out.bytes.assign(text, length);
  const char* charset = CharsetName(mulType);
  if (charset != nullptr && length > 0) {
    std::vector<char> converted(2 * static_cast<size_t>(length) + 16);
    int convertedLength = static_cast<int>(converted.size());
    int r = ConvertCharset(text, static_cast<int>(length), "UTF-8", converted.data(), &convertedLength, charset);
    if (r == 0 && convertedLength >= 0) {
      out.bytes.assign(converted.data(), static_cast<size_t>(convertedLength));
      out.charset = kCharsetCodePage;
    } else {
      DebugTrace(ORV_TRACE_WARN, "ICQ::SendMsg", "conversion to %s failed (%d), the text goes as UTF-8\n", charset,
                 r);
      mulType = MUL_US_ASCII;
    }
  } else if (charset != nullptr) {
    out.charset = kCharsetCodePage;
  }
  // Cutting after the conversion makes the limit count the bytes that are sent. The charset really
  // set picks the rule, since a failed conversion leaves UTF-8 whatever mulType asked for.
  size_t keep = CharacterBoundary(out.bytes, kMaxTextBytes, out.charset == kCharsetCodePage ? mulType : 0);
  if (keep < out.bytes.size()) {
    out.bytes.resize(keep);
    out.cut = true;
  }
  return out;
}

}  // namespace oscar
