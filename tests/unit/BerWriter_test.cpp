// The BER writer: integer and length forms, object identifiers, and the bound.
#include "source/util/wire/BerWriter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

// Eight bytes are ample: the longest form has a tag, a length and four content bytes. Each value
// is also checked against IntegerSize, which has to predict the size the writer really produces.
std::vector<uint8_t> EncodeInteger(uint32_t value) {
  std::vector<uint8_t> out(8);
  ber::Writer w(out.data(), out.size());
  w.Integer(ber::kInteger, value);
  EXPECT_TRUE(w.Ok());
  out.resize(w.Size());
  EXPECT_EQ(out.size(), ber::IntegerSize(value));
  return out;
}

// The value is written as a signed 32-bit number. 128 needs a leading zero byte, because 0x80
// alone would read as -128. From 0x80000000 on the top bit means a negative number, so no fifth
// byte is added and 0xFFFFFF80 shrinks to the single byte 0x80.
TEST(BerWriter, IntegersTakeTheFewestTwosComplementBytes) {
  struct Row {
    uint32_t value;
    std::vector<uint8_t> wire;
  } rows[] = {
      {0, Bytes({0x02, 0x01, 0x00})},
      {1, Bytes({0x02, 0x01, 0x01})},
      {127, Bytes({0x02, 0x01, 0x7F})},
      {128, Bytes({0x02, 0x02, 0x00, 0x80})},
      {200, Bytes({0x02, 0x02, 0x00, 0xC8})},
      {32767, Bytes({0x02, 0x02, 0x7F, 0xFF})},
      {32768, Bytes({0x02, 0x03, 0x00, 0x80, 0x00})},
      {0x7FFFFF, Bytes({0x02, 0x03, 0x7F, 0xFF, 0xFF})},
      {0x800000, Bytes({0x02, 0x04, 0x00, 0x80, 0x00, 0x00})},
      {0x7FFFFFFF, Bytes({0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF})},
      {0x80000000u, Bytes({0x02, 0x04, 0x80, 0x00, 0x00, 0x00})},
      {0xFFFFFF80u, Bytes({0x02, 0x01, 0x80})},
      {0xFFFFFFFFu, Bytes({0x02, 0x01, 0xFF})},
  };
  for (const Row& r : rows) EXPECT_EQ(EncodeInteger(r.value), r.wire) << r.value;
}

// Lengths up to 127 take one byte. Longer ones are written like signed integers of at least two
// bytes: 128 is 82 00 80, not the shorter 81 80, and 32768 needs a third byte to keep its top bit
// clear.
TEST(BerWriter, LongLengthsUseTheSignedByteCount) {
  struct Row {
    size_t length;
    std::vector<uint8_t> header;
  } rows[] = {
      {0, Bytes({0x04, 0x00})},
      {127, Bytes({0x04, 0x7F})},
      {128, Bytes({0x04, 0x82, 0x00, 0x80})},
      {200, Bytes({0x04, 0x82, 0x00, 0xC8})},
      {255, Bytes({0x04, 0x82, 0x00, 0xFF})},
      {256, Bytes({0x04, 0x82, 0x01, 0x00})},
      {8191, Bytes({0x04, 0x82, 0x1F, 0xFF})},
      {32767, Bytes({0x04, 0x82, 0x7F, 0xFF})},
      {32768, Bytes({0x04, 0x83, 0x00, 0x80, 0x00})},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> out(8);
    ber::Writer w(out.data(), out.size());
    w.Header(ber::kOctetString, r.length);
    out.resize(w.Size());
    EXPECT_EQ(out, r.header) << r.length;
    // Header writes the tag and length alone, so a small buffer is enough even for 32768. TlvSize
    // also counts the content: a length of 200 gives 4 + 200 = 204.
    EXPECT_EQ(ber::TlvSize(r.length), r.header.size() + r.length) << r.length;
  }
}

// The first two numbers share one value, 40 * first + second: 1.3 gives 43 (0x2B), and 2.999 gives
// 1079, in base 128 the bytes 88 37. Likewise 5931 = 46 * 128 + 43 becomes AE 2B. One leading dot
// is accepted. The second number must stay below 40 after a first of 0 or 1, and each number must
// fit 32 bits.
TEST(BerWriter, ParsesDottedObjectIdentifiers) {
  struct Row {
    const char* text;
    bool ok;
    std::vector<uint8_t> content;
  } rows[] = {
      {"1.3.6.1.4.1.5931.141", true, Bytes({0x2B, 0x06, 0x01, 0x04, 0x01, 0xAE, 0x2B, 0x81, 0x0D})},
      {".1.3.6.1.2.1.1.3.0", true, Bytes({0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x03, 0x00})},
      {".1.3.6.1.6.3.1.1.4.1.0", true, Bytes({0x2B, 0x06, 0x01, 0x06, 0x03, 0x01, 0x01, 0x04, 0x01, 0x00})},
      {"2.999.4294967295", true, Bytes({0x88, 0x37, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F})},
      {"0.0", true, Bytes({0x00})},
      {"", false, {}},
      {".", false, {}},
      {"1", false, {}},
      {"1.3.", false, {}},
      {"1..3", false, {}},
      {"..1.3", false, {}},
      {"1.3.6.x", false, {}},
      {"1.3.6.1 ", false, {}},
      {"-1.3", false, {}},
      {"3.1", false, {}},
      {"1.40", false, {}},
      {"1.3.4294967296", false, {}},
  };
  for (const Row& r : rows) {
    ber::Oid oid;
    EXPECT_EQ(ber::ParseOid(r.text, &oid), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(oid, r.content) << r.text;
    }
  }
  ber::Oid oid;
  EXPECT_FALSE(ber::ParseOid(nullptr, &oid));
  // Two numbers and 126 more make 128, the most that is accepted; the 129th is refused.
  std::string longest = "1.3";
  for (int i = 2; i < 128; ++i) longest += ".1";
  EXPECT_TRUE(ber::ParseOid(longest.c_str(), &oid));
  EXPECT_FALSE(ber::ParseOid((longest + ".1").c_str(), &oid));
}

TEST(BerWriter, StopsAtTheEndOfTheBuffer) {
  uint8_t out[6] = {0, 0, 0, 0, 0, 0};
  // The writer is told of five bytes although the array has six, so the last one serves as a
  // guard: an overrun would put 'd' there. Tag, length and four characters need six, which the
  // second writer gets exactly.
  ber::Writer w(out, 5);
  w.Bytes(ber::kOctetString, "abcd", 4);  // needs 6
  EXPECT_FALSE(w.Ok());
  EXPECT_EQ(out[5], 0);
  ber::Writer fits(out, 6);
  fits.Bytes(ber::kOctetString, "abcd", 4);
  EXPECT_TRUE(fits.Ok());
  EXPECT_EQ(fits.Size(), 6u);
}

}  // namespace
