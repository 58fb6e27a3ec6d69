// The mail object's MIME message: header block, text part encodings, attachment list
// walking and the closing delimiter, captured from the composer's output.
#include "source/notify/mail/SMTPComposer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "source/util/text/Base64.hpp"
#include "support/TestEnv.hpp"

namespace {

// Runs ComposeMessage on small inputs and checks the MIME text it hands to a sink. One sink joins
// the writes into a single string for searches over the whole message; a second, further down,
// keeps them apart so that the size and the ends of single writes can be tested. Input gives a
// message without attachments, which a test may change, and Compose returns its text.
class Capture : public CSMTPDataSink {
 public:
  int Write(const char* data, int length) override {
    text.append(data, static_cast<size_t>(length));
    return 0;
  }
  std::string text;
};

// The text gathered so far is returned even when composing fails, so a test that cares about
// failure has to pass rc.
std::string Compose(const SMTPComposeInput& in, const char* charset, int* rc = nullptr) {
  Capture sink;
  int result = ComposeMessage(in, charset, sink);
  if (rc != nullptr) *rc = result;
  return sink.text;
}

SMTPComposeInput Input(const std::string& message) {
  SMTPComposeInput in;
  in.headerFrom = "<f@x.test>";
  in.headerTo = "<t@x.test>";
  in.subject = "s";
  in.message = message;
  return in;
}

TEST(SMTPComposer, HeaderBlockAndSevenBitText) {
  std::string out = Compose(Input("hello\r\n"), "iso-8859-1");
  // Message-ID: random, time, pid and counter, then this host's name or the sender's domain.
  EXPECT_TRUE(std::regex_search(out, std::regex("^Message-ID: <[0-9a-f]{16}\\.[0-9a-f]+\\.[0-9a-f]+\\.[0-9a-f]+@"
                                                "[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+>\r\nDate: ")))
      << out.substr(0, 80);
  const size_t boundaryAt = out.find("boundary=\"----");
  ASSERT_NE(boundaryAt, std::string::npos);
  const std::string id = out.substr(boundaryAt + 14, out.find('"', boundaryAt + 14) - boundaryAt - 14);
  // A random token: no host name in it ("@::1" breaks some parsers).
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{16}\\.[0-9A-F]+"))) << id;
  EXPECT_NE(out.find("\r\nX-Mailer: Halvern OrvNotify "), std::string::npos);
  EXPECT_NE(out.find("\r\nMIME-Version: 1.0\r\nFrom: <f@x.test>\r\nTo: <t@x.test>\r\nSubject: s\r\n"), std::string::npos);
  EXPECT_NE(out.find("Content-Type: multipart/mixed; boundary=\"----" + id + "\"\r\n\r\n"
                     "This is a multi-part message in MIME format.\r\n------" + id + "\r\n"
                     "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: 7bit\r\n\r\nhello\r\n\r\n\r\n"),
            std::string::npos);
  EXPECT_EQ(out.substr(out.size() - id.size() - 10), "------" + id + "--\r\n");
}

TEST(SMTPComposer, MessageIdsDifferFromMessageToMessage) {
  auto idOf = [](const std::string& out) { return out.substr(0, out.find("\r\n")); };
  EXPECT_NE(idOf(Compose(Input("a"), "us-ascii")), idOf(Compose(Input("a"), "us-ascii")));
}

TEST(SMTPComposer, EightBitTextIsBase64InEveryCharsetAndLongLinesQuotedPrintable) {
  EXPECT_NE(Compose(Input("\x1B$B\x30\x22\x1B(B"), "ISO-2022-JP").find("Content-Transfer-Encoding: 7bit"),
            std::string::npos);
  // One byte above 0x7F is enough to leave 7bit, even in a charset whose escape sequences are
  // themselves seven-bit.
  EXPECT_NE(Compose(Input("\x1B$B\x30\x22\xA4\x1B(B"), "ISO-2022-JP").find("Content-Transfer-Encoding: base64"),
            std::string::npos);
  std::string out = Compose(Input("caf\xE9"), "iso-8859-1");
  EXPECT_NE(out.find("Content-Transfer-Encoding: base64\r\n\r\nY2Fm6Q==\r\n\r\n\r\n"), std::string::npos);
  // 999 characters is one more than the 998 that mail standards allow in a line. The soft break
  // comes after 75 characters, so the line with its "=" is 76 long.
  out = Compose(Input(std::string(999, 'x')), "us-ascii");
  EXPECT_NE(out.find("Content-Transfer-Encoding: quoted-printable\r\n\r\n" + std::string(75, 'x') + "=\r\n"),
            std::string::npos);

  // An empty charset on a Japanese system with a legacy codeset names ISO-2022-JP but
  // still encodes 8-bit text.
  const char* saved = std::getenv("LC_ALL");
  // A copy is kept because setenv may invalidate the pointer getenv returned.
  std::string keep = saved ? saved : "";
  setenv("LC_ALL", "ja_JP.eucJP", 1);
  out = Compose(Input("caf\xE9"), "");
  if (saved) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
  EXPECT_NE(out.find("charset=ISO-2022-JP\r\nContent-Transfer-Encoding: base64"), std::string::npos);
}

TEST(SMTPComposer, AttachmentListWithATrailingBarSendsOnePart) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("a.txt"), "abc");
  SMTPComposeInput in = Input("m");
  // The blanks around the path and the empty entry after the bar must both be dropped; the name in
  // the part head is the path's last component.
  in.attachmentPaths = in.attachmentNames = " " + dir.File("a.txt") + " |";
  std::string out = Compose(in, "utf-8");
  size_t part = out.find("Content-Type: application/octet-stream; name=\"a.txt\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n"
                         "Content-Disposition: attachment; filename=\"a.txt\"\r\n\r\nYWJj\r\n------");
  ASSERT_NE(part, std::string::npos);
  EXPECT_EQ(out.find("application/octet-stream", part + 40), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 4), "--\r\n");

  in.attachmentPaths = in.attachmentNames = dir.File("missing.bin");
  int rc = 0;
  Compose(in, "utf-8", &rc);
  EXPECT_EQ(rc, -4000041);
}

// What the sink was handed, write by write.
class Pieces : public CSMTPDataSink {
 public:
  int Write(const char* data, int length) override {
    writes.emplace_back(data, static_cast<size_t>(length));
    return 0;
  }
  std::vector<std::string> writes;
};

TEST(SMTPComposer, AttachmentsGoOutAsWholeLinesInPiecesOfAtMost2048) {
  // Sizes around a line (57 bytes), a piece (26 lines) and an encoded block (8 pieces).
  const size_t sizes[] = {1, 57, 58, 57 * 26, 57 * 26 + 1, 57 * 26 * 8, 57 * 26 * 8 + 1, 100 * 1024};
  for (size_t size : sizes) {
    std::string bytes(size, '\0');
    // Bytes 256 apart differ by 2, so a block that is repeated or out of order shows up in the
    // comparison.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 7));
    orvtest::TempDir dir;
    orvtest::WriteFile(dir.File("a.bin"), bytes);
    SMTPComposeInput in = Input("m");
    in.attachmentPaths = in.attachmentNames = dir.File("a.bin");
    Pieces sink;
    ASSERT_EQ(ComposeMessage(in, "utf-8", sink), 0) << size;
    // The attachment's writes are those between its part head and the closing delimiter.
    size_t head = 0;
    while (head < sink.writes.size() && sink.writes[head].find("filename=\"a.bin\"") == std::string::npos) ++head;
    ASSERT_LT(head, sink.writes.size() - 1) << size;
    std::string body;
    for (size_t i = head + 1; i + 1 < sink.writes.size(); ++i) {
      const std::string& w = sink.writes[i];
      EXPECT_LE(w.size(), 2048u) << size;
      EXPECT_EQ(w.substr(w.size() - 2), "\r\n") << size;  // whole lines only
      body += w;
    }
    std::string expected;
    // 57 is a multiple of 3, so encoding line by line gives the same text as encoding the whole,
    // with padding on the last line at most.
    for (size_t at = 0; at < size; at += 57) expected += Base64Of(bytes.substr(at, 57)) + "\r\n";
    EXPECT_EQ(body, expected) << size;
  }
}

TEST(SMTPComposer, Base64LinesAre76Characters) {
  std::string lines = Base64Lines(std::string(100, 'x'));
  EXPECT_EQ(lines.find("\r\n"), 76u);
  // 100 bytes split into 57 and 43; the 43 need 15 groups of 4, hence 60 characters, and the last
  // line ends in CRLF too.
  EXPECT_EQ(lines.size(), 76u + 2 + 60 + 2);
}

}  // namespace

namespace {

// The header block up to its empty line, as lines without their CR LF.
std::vector<std::string> HeaderLines(const std::string& message) {
  std::vector<std::string> lines;
  const std::string head = message.substr(0, message.find("\r\n\r\n"));
  for (size_t start = 0; start <= head.size();) {
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    lines.push_back(head.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// RFC 5322 2.1.1 and 2.2.3: no header line over 998 octets, folded at blanks, each
// folded line going on with a blank; RFC 2047: no encoded word over 75 characters.
TEST(SMTPComposer, LongHeadersAreFolded) {
  std::string recipients;
  for (int i = 0; i < 2000; ++i) recipients += (i ? "," : "") + std::string("<r") + std::to_string(i) + "@x.test>";
  std::string words, run(120 * 1024, 'w'), utf8;
  while (words.size() < 120 * 1024) words += "word ";
  while (utf8.size() < 120 * 1024) utf8 += "\xC3\xA9t\xC3\xA9 ";
  struct Case {
    const char* what;
    std::string subject;
  };
  const Case cases[] = {{"ASCII words", words}, {"one ASCII run without blanks", run}, {"UTF-8 words", utf8}};
  for (const Case& c : cases) {
    SMTPComposeInput in = Input("hello\r\n");
    in.subject = c.subject;
    in.headerTo = recipients;
    const std::string out = Compose(in, "utf-8");
    const std::vector<std::string> lines = HeaderLines(out);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), 998u) << c.what << " line " << i;
      for (size_t at = lines[i].find("=?"); at != std::string::npos; at = lines[i].find("=?", at + 2)) {
        const size_t end = lines[i].find("?=", at + 2);  // base64 has no "?"
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end + 2 - at, 75u) << c.what;
        at = end;
      }
    }
    // Unfolded (RFC 5322 2.2.3: remove each CR LF before a blank), the To field holds every
    // address, and an ASCII subject reads as it was.
    std::string unfolded = std::regex_replace(out.substr(0, out.find("\r\n\r\n")), std::regex("\r\n([ \t])"), "$1");
    EXPECT_NE(unfolded.find("<r0@x.test>"), std::string::npos);
    EXPECT_NE(unfolded.find("<r1999@x.test>"), std::string::npos);
    if (c.subject == words) {
      EXPECT_NE(unfolded.find("\r\nSubject: " + words.substr(0, words.size() - 1)), std::string::npos);
    }
  }
}

// A bare LF in 7bit text is no line end on the wire: it goes as CR LF.
TEST(SMTPComposer, BareLineFeedsInSevenBitTextBecomeCrLf) {
  const std::string out = Compose(Input("one\ntwo\r\nthree\rfour\n"), "iso-8859-1");
  EXPECT_NE(out.find("7bit\r\n\r\none\r\ntwo\r\nthree\r\nfour\r\n"), std::string::npos) << out;
  EXPECT_EQ(std::regex_search(out, std::regex("[^\r]\n")), false);
}

}  // namespace
