// MD4, MD5 and HMAC-MD5 against the RFC 1320, 1321, 2104 and 2202 test suites, split
// feeding, the wiped context, and MD5 against OpenSSL for every length around the
// padding boundaries.
#include "source/util/crypto/Digest.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

// Turns raw 16-byte digests into hex text so that results can be compared with published strings.
// The one-shot helpers take a whole message, while the split and wipe tests drive the Init,
// Update, Final sequence on a context by hand, in that order. Messages travel as std::string with
// an explicit size, so zero bytes in the input count. The HMAC tests build on the same hex helper
// and on MD5 itself.
std::string Hex(const unsigned char digest[16]) {
  // Two characters for each of the 16 bytes make 32, and one more holds the terminating zero that
  // the conversion to std::string needs.
  char hex[33];
  DigestToHex(digest, hex);
  return hex;
}

std::string MD4Hex(const std::string& text) {
  unsigned char digest[16];
  MD4Digest(text.data(), text.size(), digest);
  return Hex(digest);
}

std::string MD5Hex(const std::string& text) {
  unsigned char digest[16];
  MD5Digest(text.data(), text.size(), digest);
  return Hex(digest);
}

const std::string kDigits80 =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
// 62 characters: with the 0x80 byte and the 8-byte length the message needs 71 bytes, so the
// padding spills into a second 64-byte block. kDigits80 already fills more than one block with
// text alone.
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

struct Vector {
  std::string text;
  const char* md4;
  const char* md5;
};

const Vector kSuite[] = {
    {"", "31d6cfe0d16ae931b73c59d7e0c089c0", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "bde52cb31de33e46245e05fbdbd6fb24", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "a448017aaf21d8525fc10ae87aa6729d", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "d9130a8164549fe818874806e1c7014b", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9", "c3fcd3d76192e4007dfb496cca67e13b"},
    {kAlnum, "043f8582f241db351ce627e153e7f0e4", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {kDigits80, "e33b4ddc9c38f2199c3e7b164fcc0536", "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Digest, RfcTestSuites) {
  for (const Vector& v : kSuite) {
    EXPECT_EQ(MD4Hex(v.text), v.md4) << '"' << v.text << '"';
    EXPECT_EQ(MD5Hex(v.text), v.md5) << '"' << v.text << '"';
  }
}

TEST(Digest, SplitUpdatesGiveTheSameDigest) {
  std::string input(100, 0);
  // 7 is odd, so the 100 byte values are all different and a piece that is dropped, repeated or
  // taken from the wrong place changes the input being hashed.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 7 + 3);
  // Each row adds up to 100. The rows cover an empty update, a buffer filled exactly by a second
  // piece (1 + 63), a piece that is one whole block, and cuts at 55 and 56, next to where the
  // padding stops fitting in the block.
  const size_t splits[][3] = {{100, 0, 0}, {1, 63, 36}, {64, 36, 0}, {0, 55, 45}, {56, 8, 36}};
  for (auto update : {MD4Update, MD5Update}) {
    // The update pointer picks its own Init and Final, so the two algorithms are never mixed on
    // one context.
    auto init = update == MD4Update ? MD4Init : MD5Init;
    auto final = update == MD4Update ? MD4Final : MD5Final;
    std::string first;
    for (const auto& split : splits) {
      DigestContext context;
      init(&context);
      size_t at = 0;
      for (size_t part : split) {
        update(&context, input.data() + at, part);
        at += part;
      }
      ASSERT_EQ(at, input.size());
      unsigned char digest[16];
      final(digest, &context);
      // The first row, all 100 bytes in one update, sets the reference; the later rows must agree
      // with it.
      if (first.empty()) first = Hex(digest);
      EXPECT_EQ(Hex(digest), first) << split[0] << "," << split[1] << "," << split[2];
    }
  }
}

TEST(Digest, FinalZeroesTheContext) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, "abc", 3);
  unsigned char digest[16];
  MD5Final(digest, &context);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&context);
  // Comparing vectors checks the length too, so this also pins the context at 88 bytes.
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + sizeof context), std::vector<unsigned char>(88, 0));
  EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Digest, MD5MatchesOpenSslAtEveryLengthUpTo300) {
  std::string input(300, 0);
  // i * 131 alone would repeat every 256 bytes; the shifted term breaks that. Byte 0 is 0, byte
  // 256 is 0 ^ 32 = 32.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>((i * 131) ^ (i >> 3));
  for (size_t length = 0; length <= input.size(); ++length) {
    unsigned char expected[16];
    unsigned int size = 0;
    // EVP_Digest returns 1 on success. The assertion stops the test otherwise, because expected
    // would hold no digest to compare with.
    ASSERT_EQ(EVP_Digest(input.data(), length, expected, &size, EVP_md5(), nullptr), 1);
    EXPECT_EQ(MD5Hex(input.substr(0, length)), Hex(expected)) << "length " << length;
  }
}

struct HmacCase {
  std::string key;
  std::string data;
  const char* digest;
};

TEST(Digest, HmacMD5Rfc2202Cases) {
  std::string key4;
  // Builds the 25 bytes 0x01 to 0x19.
  for (int i = 1; i <= 25; ++i) key4 += static_cast<char>(i);
  const HmacCase cases[] = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      {key4, std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
      {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "6f630fad67cda0ee1fb1f562db3aa53e"},
  };
  for (const HmacCase& c : cases) {
    unsigned char digest[16];
    HmacMD5(c.data.data(), c.data.size(), c.key.data(), c.key.size(), digest);
    EXPECT_EQ(Hex(digest), c.digest) << c.data;
  }
}

TEST(Digest, HmacKeyLongerThanABlockIsItsMD5) {
  // 65 bytes is one more than the MD5 block, the shortest key that HMAC replaces by its digest.
  const std::string key(65, 'k');
  unsigned char keyDigest[16];
  MD5Digest(key.data(), key.size(), keyDigest);
  unsigned char a[16];
  unsigned char b[16];
  HmacMD5("text", 4, key.data(), key.size(), a);
  HmacMD5("text", 4, keyDigest, sizeof keyDigest, b);
  EXPECT_EQ(Hex(a), Hex(b));
  // A 64-byte key is used as it is.
  HmacMD5("text", 4, key.data(), 64, b);
  EXPECT_NE(Hex(a), Hex(b));
}

}  // namespace
