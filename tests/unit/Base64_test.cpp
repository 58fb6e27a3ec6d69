// Base64 block functions (RFC 4648 vectors, OpenSSL as the oracle for every length),
// tolerant and bounded decoding, the line encoder over memory and files, and HexDump.
#include "source/util/text/Base64.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/TestEnv.hpp"

namespace {

// The string is sized to exactly what Base64EncodedLength returns and is not trimmed afterwards,
// so comparing the result also checks that length: a value too large would leave a '?' at the end.
std::string Encode(const std::string& bytes) {
  std::string out(static_cast<size_t>(Base64EncodedLength(static_cast<int>(bytes.size()))), '?');
  Base64Encode(bytes.data(), &out[0], static_cast<int>(bytes.size()));
  return out;
}

// Hands the decoder one byte more than the text has characters, so the capacity is not zero even
// for an empty text, and then cuts the string to the count returned. The count is also held
// against Base64DecodedMaxLength, so each test that decodes through here checks that bound too.
std::string Decode(const std::string& text) {
  std::string out(text.size() + 1, '?');
  int n = Base64Decode(text.data(), reinterpret_cast<unsigned char*>(&out[0]), static_cast<int>(text.size()),
                       static_cast<int>(out.size()));
  EXPECT_LE(n, Base64DecodedMaxLength(static_cast<int>(text.size())));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Repeatable bytes for a given length and seed, high values and zeros included. With seed 3, index
// 0 gives 3, index 1 gives 170, and index 4 gives (668 + 3) ^ 1 = 670, which is stored as its low
// byte 0x9E.
std::string Bytes(size_t n, unsigned seed) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 167 + seed) ^ (i >> 2));
  return s;
}

TEST(Base64, Rfc4648Vectors) {
  // The last row has bytes of 0x80 and above, which a signed char would turn into negative
  // numbers. FF FE FD splits into the six-bit values 63, 63, 59 and 61, that is "//79".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.first), c.second);
    EXPECT_EQ(Base64Of(c.first), c.second);
    EXPECT_EQ(Decode(c.second), c.first);
  }
}

TEST(Base64, MatchesOpenSslAndRoundTripsAtEveryLength) {
  for (size_t n = 0; n <= 200; ++n) {
    const std::string bytes = Bytes(n, static_cast<unsigned>(n));
    // Four characters for each started group of three bytes, and one more for the zero that
    // EVP_EncodeBlock appends but does not count in its result. For n = 4 that is 4 * 2 + 1 = 9,
    // while m becomes 8.
    std::vector<unsigned char> expected(4 * ((n + 2) / 3) + 1);
    int m = EVP_EncodeBlock(expected.data(), reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(n));
    const std::string encoded = Encode(bytes);
    EXPECT_EQ(encoded, std::string(reinterpret_cast<char*>(expected.data()), static_cast<size_t>(m))) << n;
    EXPECT_EQ(Decode(encoded), bytes) << n;
  }
}

TEST(Base64, DecodingSkipsLineBreaksPaddingAndJunk) {
  const std::string bytes = Bytes(100, 9);
  const std::string clean = Encode(bytes);
  std::string broken;
  // The 100 bytes give 136 characters, so one line break falls after the 76th. The junk comes
  // after indexes 5, 18, 31, 44 and so on; as 13 and 4 share no factor, it lands at each of the
  // four positions within a group. It contains '=', so a padding character in the middle must not
  // end the decoding.
  for (size_t i = 0; i < clean.size(); ++i) {
    broken += clean[i];
    if (i % 76 == 75) broken += "\r\n";
    if (i % 13 == 5) broken += " \t=*\x80";
  }
  EXPECT_EQ(Decode(broken), bytes);
  EXPECT_EQ(Decode(clean + "==\r\n"), bytes);
  EXPECT_EQ(Decode("Zg"), "f");  // missing padding
  EXPECT_EQ(Decode("Z"), "");    // fewer than 8 bits are dropped
  EXPECT_EQ(Decode("===="), "");
  // A null output and a capacity of zero both give 0, the same count as a text without data such
  // as "====", and not a negative error code.
  EXPECT_EQ(Base64Decode("Zm9v", nullptr, 4, 4), 0);
  unsigned char out[4];
  EXPECT_EQ(Base64Decode("Zm9v", out, 0, static_cast<int>(sizeof out)), 0);
}

TEST(Base64, DecodeWritesNothingPastItsOutput) {
  // Room beyond the result, filled with a mark that must survive (and on the heap, so
  // the address checker sees a write past the room); trailing padding and line breaks
  // produce no further bytes.
  const size_t kRoom = 8;
  for (size_t n = 0; n <= 100; ++n) {
    const std::string bytes = Bytes(n, 3);
    for (const std::string& tail : {std::string(), std::string("===="), std::string("\r\n"), std::string("==\r\n==")}) {
      const std::string text = Encode(bytes) + tail;
      std::unique_ptr<unsigned char[]> out(new unsigned char[n + kRoom]);
      std::memset(out.get(), 0xEE, n + kRoom);
      // The capacity passed in includes the spare room, so the bound cannot be what stops the
      // decoder here. The end of the data has to: "xx==" carries 12 bits, of which 8 make a byte
      // and the last 4 are dropped.
      ASSERT_EQ(Base64Decode(text.data(), out.get(), static_cast<int>(text.size()), static_cast<int>(n + kRoom)),
                static_cast<int>(n));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get()), n), bytes);
      for (size_t i = n; i < n + kRoom; ++i) ASSERT_EQ(out[i], 0xEE) << n;
    }
  }
}

TEST(Base64, BoundedDecodeStopsAtTheCapacity) {
  const std::string bytes = Bytes(64, 1);
  const std::string encoded = Encode(bytes) + "\r\n";
  // Runs from no room at all to two bytes more than the 64 that the text holds. The bound counts
  // single bytes, not groups of three: a size of 10 must give ten bytes, not nine. The vector is
  // eight bytes longer than the size passed, so a write past the bound shows as a lost mark.
  for (int size = 0; size <= 66; ++size) {
    std::vector<unsigned char> out(static_cast<size_t>(size) + 8, 0xEE);
    int n = Base64Decode(encoded.data(), out.data(), static_cast<int>(encoded.size()), size);
    EXPECT_EQ(n, size < 64 ? size : 64);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n)), bytes.substr(0, static_cast<size_t>(n)));
    for (size_t i = static_cast<size_t>(n); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << size;
  }
}

TEST(Base64, EncodeLineMakesMimeLines) {
  const std::string bytes = Bytes(100, 4);
  CBufferBase64 codec;
  codec.SetBuffer(bytes.data(), static_cast<int>(bytes.size()));
  char line[80];
  std::string all;
  // A line of 76 characters takes 76 / 4 * 3 = 57 bytes. The 43 bytes left make 15 groups, or 60
  // characters, and the last group holds a single byte and so ends in padding. Since 57 is a
  // multiple of 3, no padding appears between lines and the joined lines equal one encoding of the
  // whole.
  EXPECT_EQ(codec.EncodeLine(line, 76), 76);
  all.append(line, 76);
  int n = codec.EncodeLine(line, 76);
  EXPECT_EQ(n, 60);
  all.append(line, 60);
  EXPECT_EQ(line[59], '=');
  EXPECT_EQ(codec.EncodeLine(line, 76), 0);
  EXPECT_EQ(all, Encode(bytes));
  // Bad arguments give -1 even though the data has run out and a valid call would return 0. Three
  // characters cannot hold a single group of four.
  EXPECT_EQ(codec.EncodeLine(line, 3), -1);
  EXPECT_EQ(codec.EncodeLine(nullptr, 76), -1);
}

TEST(Base64, SetBufferKeepsTheCodecOnEmptyInput) {
  CBufferBase64 codec;
  char line[8];
  EXPECT_EQ(codec.EncodeLine(line, 8), 0);  // nothing set
  codec.SetBuffer("foob", -1);
  // None of these three calls replaces the buffer: a null pointer, an empty text measured through
  // -1, and a length of zero. The codec still encodes "foob" from its start.
  codec.SetBuffer(nullptr, 5);
  codec.SetBuffer("", -1);
  codec.SetBuffer("x", 0);
  ASSERT_EQ(codec.EncodeLine(line, 8), 8);
  EXPECT_EQ(std::string(line, 8), "Zm9vYg==");
  codec.SetBuffer("fo", -1);  // rewinds
  ASSERT_EQ(codec.EncodeLine(line, 8), 4);
  EXPECT_EQ(std::string(line, 4), "Zm8=");
}

TEST(Base64, FileCodecWrites76CharacterLines) {
  orvtest::TempDir dir;
  const std::string bytes = Bytes(1000, 7);
  orvtest::WriteFile(dir.File("a.bin"), bytes);
  FILE* stream = std::fopen(dir.File("a.bin").c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  CFileBase64 codec;
  codec.SetFile(stream);
  std::string all;
  std::vector<int> lengths;
  char line[76];
  // The line buffer has no room for a terminator, so the returned count is what gives the length.
  // Both the end of the data (0) and an error (-1) end the loop; the number of lines checked below
  // tells them apart.
  for (int n; (n = codec.EncodeLine(line, 76)) > 0;) {
    lengths.push_back(n);
    all.append(line, static_cast<size_t>(n));
  }
  std::fclose(stream);
  // 1000 bytes = 17 lines of 57 bytes and 31 bytes left (44 characters).
  ASSERT_EQ(lengths.size(), 18u);
  for (size_t i = 0; i < 17; ++i) EXPECT_EQ(lengths[i], 76);
  EXPECT_EQ(lengths[17], 44);
  EXPECT_EQ(all, Encode(bytes));
}

TEST(Base64, FileCodecReportsMissingAndUnreadableStreams) {
  CFileBase64 codec;
  char line[76];
  EXPECT_EQ(codec.EncodeLine(line, 76), -1);  // no stream
  orvtest::TempDir dir;
  // Opening a directory for reading succeeds on Linux and the first read fails, which gives a
  // stream with a real read error. The codec has to report that as -1 and not as the 0 of a normal
  // end.
  FILE* directory = std::fopen(dir.Path().c_str(), "r");  // reading a directory fails
  ASSERT_NE(directory, nullptr);
  codec.SetFile(directory);
  EXPECT_EQ(codec.EncodeLine(line, 76), -1);
  std::fclose(directory);
}

// MIME lines of a text: 76 characters each, the last one shorter, every one ended by CR LF.
std::string MimeLines(const std::string& bytes) {
  std::string out;
  // Cutting at multiples of 57 bytes keeps the groups of three whole, so padding can appear in the
  // last line alone. Empty input gives an empty string without a CR LF.
  for (size_t at = 0; at < bytes.size(); at += 57) out += Encode(bytes.substr(at, 57)) + "\r\n";
  return out;
}

// A source that only knows GetByte: EncodeLines then runs on CBase64's own GetBytes.
class ByteAtATime : public CBase64 {
 public:
  explicit ByteAtATime(std::string bytes) : m_bytes(std::move(bytes)) {}
  // The cast keeps byte 0xFF at 255; as a signed char it would become -1 and look like the end of
  // the data. At the end m_at stays put, so further calls go on returning -1.
  int GetByte() override { return m_at < m_bytes.size() ? static_cast<unsigned char>(m_bytes[m_at++]) : -1; }

 private:
  std::string m_bytes;
  size_t m_at = 0;
};

// Every call's lines, joined, for output buffers of outSize characters.
std::string AllLines(CBase64& codec, int outSize) {
  std::string all;
  std::vector<char> out(static_cast<size_t>(outSize));
  for (int n; (n = codec.EncodeLines(out.data(), outSize, 76)) > 0;) {
    EXPECT_LE(n, outSize);
    EXPECT_EQ(std::string(out.data() + n - 2, 2), "\r\n");
    all.append(out.data(), static_cast<size_t>(n));
  }
  return all;
}

TEST(Base64, EncodeLinesFillsWholeLinesFromEverySource) {
  // Sizes around a line (57 bytes), a piece of 26 lines and the codec's read block of 72 lines.
  const size_t sizes[] = {0, 1, 56, 57, 58, 57 * 26 - 1, 57 * 26, 57 * 72, 57 * 72 + 1, 57 * 72 * 3 + 20, 100000};
  // Room for exactly one line with its CR LF, then 2048, which holds 26 lines (2028 characters)
  // and leaves 20 that must stay unused, then room for 208 lines in one call.
  const int outSizes[] = {78, 2048, 78 * 26 * 8};
  for (size_t size : sizes) {
    const std::string bytes = Bytes(size, 3);
    const std::string expected = MimeLines(bytes);
    orvtest::TempDir dir;
    orvtest::WriteFile(dir.File("a.bin"), bytes);
    for (int outSize : outSizes) {
      CBufferBase64 buffer;
      buffer.SetBuffer(bytes.data(), static_cast<int>(bytes.size()));
      EXPECT_EQ(AllLines(buffer, outSize), expected) << size << " bytes, buffer, out " << outSize;
      ByteAtATime bytewise(bytes);
      EXPECT_EQ(AllLines(bytewise, outSize), expected) << size << " bytes, GetByte, out " << outSize;
      // Opened anew for each output size so that reading starts at the first byte. The pointer is
      // declared before the codec, so the stream is closed after the codec is gone.
      std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(dir.File("a.bin").c_str(), "rb"), std::fclose);
      ASSERT_TRUE(stream);
      CFileBase64 file;
      file.SetFile(stream.get());
      EXPECT_EQ(AllLines(file, outSize), expected) << size << " bytes, file, out " << outSize;
    }
  }
}

TEST(Base64, EncodeLinesRefusesWhatCannotHoldALine) {
  CBufferBase64 codec;
  codec.SetBuffer("abc", 3);
  char out[100];
  EXPECT_EQ(codec.EncodeLines(out, 77, 76), -1);  // no room for the line and its CR LF
  EXPECT_EQ(codec.EncodeLines(out, 100, 75), -1);  // not a multiple of 4
  EXPECT_EQ(codec.EncodeLines(nullptr, 100, 76), -1);
  // The refused calls above consumed nothing: "abc" still comes out whole, as four characters and
  // the CR LF.
  ASSERT_EQ(codec.EncodeLines(out, 100, 76), 6);
  EXPECT_EQ(std::string(out, 6), "YWJj\r\n");
  EXPECT_EQ(codec.EncodeLines(out, 100, 76), 0);
  CFileBase64 file;
  EXPECT_EQ(file.EncodeLines(out, 100, 76), -1);  // no stream
  orvtest::TempDir dir;
  std::unique_ptr<FILE, int (*)(FILE*)> directory(std::fopen(dir.Path().c_str(), "r"), std::fclose);
  ASSERT_TRUE(directory);
  file.SetFile(directory.get());
  EXPECT_EQ(file.EncodeLines(out, 100, 76), -1);  // a read error
}

TEST(Base64, HexDump) {
  const unsigned char bytes[] = {0x01, 0xAB};
  char out[8];
  std::fill(out, out + 8, 'x');
  // Two bytes need seven characters here: five of text and two zeros. The comparison passes an
  // explicit length so that the zeros count as well.
  EXPECT_EQ(HexDump(bytes, 2, out, 7), 0);
  EXPECT_EQ(std::string(out, 7), std::string("01 AB\0\0", 7));
  std::fill(out, out + 8, 'x');
  HexDump(bytes, 2, out, 6);  // too small: untouched
  EXPECT_EQ(std::string(out, 8), "xxxxxxxx");
  HexDump(bytes, 0, out, 8);
  HexDump(nullptr, 2, out, 8);
  EXPECT_EQ(std::string(out, 8), "xxxxxxxx");
}

}  // namespace
