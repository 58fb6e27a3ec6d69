// OSCAR login pieces: the first sequence number, the password roasting (also past the
// table's 16 bytes), the AIM digest against OpenSSL, the answers of the login server.
#include "source/notify/im/oscar/OscarLogin.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/oscar/FlapPacket.hpp"
#include "tools/peers/OscarNetwork.hpp"

namespace {

using Net = orvtest::OscarNetwork;

// The expected values pin two rules. The sum of random and seed keeps only its low 16 bits: 70000
// + 5 = 70005 gives 70005 - 65536 = 4469, and 65535 + 1 gives 0. A sum of 32768 is still returned
// as it is, but 32769 comes out as 3, so larger values are changed once more.
TEST(OscarLogin, FirstSequence) {
  struct Case {
    uint32_t random, seed;
    uint16_t expect;
  } cases[] = {{0, 1, 1},         {32767, 1, 32768}, {32768, 1, 3},      {65535, 1, 0},
               {0xFFFFFFFF, 2, 1}, {100, 0x7000, 0x7064}, {70000, 5, 4469}};
  for (const Case& c : cases)
    EXPECT_EQ(oscar::FirstSequence(c.random, c.seed), c.expect) << c.random << "+" << c.seed;
}

TEST(OscarLogin, RoastingRepeatsTheTable) {
  EXPECT_EQ(Net::ToHex(oscar::RoastPassword("secret")), "8043E2B65CF2");
  EXPECT_EQ(Net::ToHex(oscar::RoastPassword("abcdefghijklmnopqrst")), "9244E2A05CE0BCFA18C9D28A3E14FA0C8254F2B0");
  EXPECT_EQ(oscar::RoastPassword(""), "");
}

TEST(OscarLogin, AimDigestIsMD5OfKeyPasswordAndClientName) {
  unsigned char ours[16], openssl[16];
  oscar::AimPasswordDigest("KEY", "pw", ours);
  std::string input = "KEYpwAOL Instant Messenger (SM)";
  ASSERT_EQ(EVP_Digest(input.data(), input.size(), openssl, nullptr, EVP_md5(), nullptr), 1);
  // Both digests become strings of exactly 16 bytes, so a zero byte inside a digest doesn't end
  // the comparison early.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ours), 16), std::string(reinterpret_cast<char*>(openssl), 16));
}

CFlapPacket FrameOf(const std::string& bytes) {
  CFlapPacket f;
  // This must be EXPECT and not ASSERT, because ASSERT returns without a value and can't be used
  // in a function that returns one. After a failure the caller still gets the packet and goes on.
  EXPECT_TRUE(f.assign(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << Net::ToHex(bytes);
  return f;
}

TEST(OscarLogin, LoginAnswers) {
  const std::string account = Net::Tlv(1, "12345678");
  struct Case {
    std::string tlvs;
    int expect;
    bool hasBos;
    const char* host;
    uint16_t port;
    uint16_t error;
  } cases[] = {
      {account + Net::Tlv(5, "bos.test:6000") + Net::Tlv(6, "C"), 0, true, "bos.test", 6000, 0},
      {account + Net::Tlv(5, "bos.test") + Net::Tlv(6, "C"), 0, true, "bos.test", 5190, 0},
      {account + Net::Tlv(5, std::string(200, 'h')) + Net::Tlv(6, "C"), 0, true, nullptr, 5190, 0},
      {account + Net::Tlv(5, "[::1]:6001") + Net::Tlv(6, "C"), 0, true, "::1", 6001, 0},
      {account + Net::Tlv(8, Net::Hex("0018")), 0, false, nullptr, 0, 0x18},
      {account + Net::Tlv(5, "bos.test:0") + Net::Tlv(6, "C"), ORV_IM_IO_FAILED, false, nullptr, 0, 0},
      {account + Net::Tlv(5, "bos.test:") + Net::Tlv(6, "C"), ORV_IM_IO_FAILED, false, nullptr, 0, 0},
      {account + Net::Tlv(8, Net::Hex("18")), ORV_IM_IO_FAILED, false, nullptr, 0, 0},
      // Read by type, in whatever order the server writes them.
      {Net::Tlv(8, Net::Hex("0005")) + account, 0, false, nullptr, 0, 0x05},
      {account + Net::Tlv(4, "https://err.test/") + Net::Tlv(8, Net::Hex("001E")), 0, false, nullptr, 0, 0x1E},
      {Net::Tlv(6, "C") + Net::Tlv(5, "bos.test:6002") + account, 0, true, "bos.test", 6002, 0},
      {account + Net::Tlv(0x8E, "x") + Net::Tlv(5, "bos.test") + Net::Tlv(6, "C"), 0, true, "bos.test", 5190, 0},
      {account + Net::Tlv(5, "bos.test:6000"), ORV_IM_IO_FAILED, false, nullptr, 0, 0},  // no cookie
      {account, ORV_IM_UNEXPECTED, false, nullptr, 0, 0},                               // neither
      {account + Net::Tlv(5, "bos.test").substr(0, 6), ORV_IM_IO_FAILED, false, nullptr, 0, 0},  // cut
  };
  for (const Case& c : cases) {
    CFlapPacket frame = FrameOf(Net::Frame(4, 1, c.tlvs));
    oscar::LoginAnswer answer;
    EXPECT_EQ(oscar::ParseLoginAnswer(frame, CFlapPacket::kHeaderLength, &answer), c.expect) << Net::ToHex(c.tlvs);
    if (c.expect != 0) continue;
    EXPECT_EQ(answer.hasBos, c.hasBos);
    EXPECT_EQ(answer.error, c.error);
    if (c.hasBos) {
      EXPECT_EQ(answer.bosHost, c.host ? std::string(c.host) : std::string(200, 'h'));
      EXPECT_EQ(answer.bosPort, c.port);
      EXPECT_EQ(answer.cookie, "C");
    }
  }
}

TEST(OscarLogin, FramesMustBeWhole) {
  CFlapPacket f;
  // In order: a length of 4 with three bytes behind it, a length of 3 with four, a wrong start
  // byte, a cut header, and no bytes.
  for (const std::string& bytes : {Net::Hex("2A 01 0001 0004 000000"), Net::Hex("2A 01 0001 0003 00000001"),
                                   Net::Hex("2B 01 0001 0000"), Net::Hex("2A 01 00"), std::string()})
    EXPECT_FALSE(f.assign(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << Net::ToHex(bytes);
  EXPECT_TRUE(FrameOf(Net::Hex("2A 01 0001 0004 00000001")).isServerHello());
  EXPECT_FALSE(FrameOf(Net::Hex("2A 01 0001 0004 00000002")).isServerHello());

  // A frame never grows past a 16-bit length: it fails and is not sent.
  CFlapPacket big;
  std::string chunk(60000, 'x');
  big.appendBytes(chunk.data(), chunk.size());
  EXPECT_TRUE(big.ok());
  // The TLV adds its own 4-byte header, so the payload would become 60000 + 4 + 60000 = 120004
  // bytes, over the limit of 65535.
  big.appendTLV(1, chunk);
  EXPECT_FALSE(big.ok());
  EXPECT_FALSE(big.send(nullptr));
}

}  // namespace
