// Fuzz target: SMTP replies in arbitrary pieces through the reply reader and judge.
// The first byte picks the step (command), the method, whether a user is set and whether
// the AUTH step is the last; the rest is cut where the next byte says.
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/notify/mail/SMTPReply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const char* const kCommands[] = {"NONE", "HELO", "EHLO", "AUTH", "FROM", "RCPT", "DATA", "END", "QUIT"};
  SMTPReplyContext ctx;
  ctx.command = kCommands[data[0] % (sizeof kCommands / sizeof kCommands[0])];
  ctx.authLast = (data[0] & 0x40) != 0;
  ctx.method = static_cast<ORV_AuthMethod>((data[0] >> 3) & 3);
  ctx.haveUser = (data[0] & 0x20) != 0;
  size_t cut = 1 + data[1] % (size - 1);
  const char* text = reinterpret_cast<const char*>(data + 2);
  size_t length = size - 2;
  if (cut > length) cut = length;
  CSMTPReply reply;
  int extra = 0;
  CSMTPReply::Progress p = reply.Feed(text, static_cast<int>(cut));
  if (p == CSMTPReply::kIncomplete) p = reply.Feed(text + cut, static_cast<int>(length - cut));
  if (p == CSMTPReply::kComplete) {
    int rc = reply.Judge(ctx, &extra);
    (void)rc;
  }
  return 0;
}
