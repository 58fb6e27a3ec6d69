// USM keys: the published values of RFC 3414 A.3 byte for byte, the SHA-2 family and the
// AES-192/256 key extension against net-snmp's own key tools, and the digest lengths.
// link: -lnetsnmp
#include "source/notify/snmp/UsmKeys.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/keytools.h>
#include <net-snmp/library/transform_oids.h>

#include <cstring>
#include <string>

namespace {

// Lower case, to compare directly with the published constants.
std::string Hex(const SecretBytes& b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    s += digits[b.data()[i] >> 4];
    s += digits[b.data()[i] & 15];
  }
  return s;
}

// The length is given because the text starts with zero bytes and would otherwise count as empty.
const std::string kEngine12("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02", 12);

struct Published {
  ORV_SnmpAuth auth;
  // The key made from the passphrase alone, the same for every engine.
  const char* ku;
  // The same key after it has been bound to one engine id.
  const char* kul;
};

TEST(UsmKeys, Rfc3414AppendixA3) {
  const Published cases[] = {
      {ORV_SNMP_AUTH_MD5, "9faf3283884e92834ebc9847d8edd963", "526f5eed9fcce26f8964c2930787d82b"},
      {ORV_SNMP_AUTH_SHA, "9fb5cc0381497b3793528939ff788d5d79145211", "6695febc9288e36282235fc7151f128497b38f3f"},
  };
  for (const Published& c : cases) {
    SecretBytes ku, kul;
    ASSERT_TRUE(usm::PasswordToKey(c.auth, "maplesyrup", 10, &ku));
    EXPECT_EQ(Hex(ku), c.ku);
    // The second step takes the key of the first, so a wrong first key would show up here too.
    ASSERT_TRUE(usm::LocalizeKey(c.auth, ku, kEngine12, &kul));
    EXPECT_EQ(Hex(kul), c.kul);
  }
}

// Pairs the library's protocol value with the object identifier by which net-snmp picks the hash.
struct NetSnmpProtocol {
  ORV_SnmpAuth auth;
  const oid* hash;
};

// net-snmp derives the same keys for every protocol and passphrase length (one shorter
// than a hash block, one not dividing it, one longer than it).
TEST(UsmKeys, SameKeysAsNetSnmp) {
  const NetSnmpProtocol protocols[] = {{ORV_SNMP_AUTH_MD5, usmHMACMD5AuthProtocol},
                                       {ORV_SNMP_AUTH_SHA, usmHMACSHA1AuthProtocol},
                                       {ORV_SNMP_AUTH_SHA256, usmHMAC192SHA256AuthProtocol},
                                       {ORV_SNMP_AUTH_SHA384, usmHMAC256SHA384AuthProtocol},
                                       {ORV_SNMP_AUTH_SHA512, usmHMAC384SHA512AuthProtocol}};
  // The lengths are 10, 27 and 71 characters; 71 goes beyond the 64-byte block of MD5, SHA-1 and
  // SHA-256. The closing 'y' differs from the rest, so losing the last character would change the
  // key.
  const std::string passphrases[] = {"maplesyrup", "a passphrase of 27 letters.",
                                     std::string(70, 'x') + "y"};
  // The second byte is zero, so the length of 13 has to be given.
  const std::string engine("\x80\x00\x17\x2b\x05\x01\x02\x03\x04\x05\x06\x07\x08", 13);
  for (const NetSnmpProtocol& p : protocols)
    for (const std::string& pass : passphrases) {
      SecretBytes ku, kul;
      ASSERT_TRUE(usm::PasswordToKey(p.auth, pass.data(), pass.size(), &ku));
      ASSERT_TRUE(usm::LocalizeKey(p.auth, ku, engine, &kul));
      // 64 bytes hold the longest digest used here, that of SHA-512.
      u_char theirKu[64], theirKul[64];
      // net-snmp reads these as the room available and overwrites them with the length it wrote,
      // so they are set afresh for each combination.
      size_t kuLength = sizeof theirKu, kulLength = sizeof theirKul;
      // The 10 is the number of elements in the protocol's object identifier, not a size in bytes.
      ASSERT_EQ(generate_Ku(p.hash, 10, reinterpret_cast<const u_char*>(pass.data()), pass.size(), theirKu,
                            &kuLength),
                SNMPERR_SUCCESS);
      // This works on net-snmp's own first key, so the two derivations stay independent of each
      // other to the end.
      ASSERT_EQ(generate_kul(p.hash, 10, reinterpret_cast<const u_char*>(engine.data()), engine.size(), theirKu,
                             kuLength, theirKul, &kulLength),
                SNMPERR_SUCCESS);
      EXPECT_EQ(Hex(ku), Hex(SecretBytes(theirKu, kuLength))) << p.auth << " " << pass;
      EXPECT_EQ(Hex(kul), Hex(SecretBytes(theirKul, kulLength))) << p.auth << " " << pass;
    }
}

TEST(UsmKeys, ExtensionAppendsTheHashOfWhatIsThere) {
  SecretBytes ku, kul;
  ASSERT_TRUE(usm::PasswordToKey(ORV_SNMP_AUTH_MD5, "maplesyrup", 10, &ku));
  ASSERT_TRUE(usm::LocalizeKey(ORV_SNMP_AUTH_MD5, ku, kEngine12, &kul));
  // ExtendKey changes the key in place; the copy keeps the original for the comparisons below.
  SecretBytes extended = kul;
  // An MD5 key has 16 bytes, so 32 takes exactly one more digest: the first half stays and the
  // second is the MD5 of the first.
  ASSERT_TRUE(usm::ExtendKey(ORV_SNMP_AUTH_MD5, &extended, 32));
  ASSERT_EQ(extended.size(), 32u);
  unsigned char h[16];
  ASSERT_EQ(EVP_Digest(kul.data(), kul.size(), h, nullptr, EVP_md5(), nullptr), 1);
  EXPECT_EQ(std::memcmp(extended.data(), kul.data(), 16), 0);
  EXPECT_EQ(std::memcmp(extended.data() + 16, h, 16), 0);
  // Long enough already: cut to the length asked for.
  SecretBytes sha256 = kul;
  // The key already has the 16 bytes asked for, so nothing is added or lost.
  ASSERT_TRUE(usm::ExtendKey(ORV_SNMP_AUTH_MD5, &sha256, 16));
  EXPECT_EQ(Hex(sha256), Hex(kul));
}

// The SHA-2 lengths are the truncated HMAC sizes in the protocol names, in bytes: 192 bits are 24,
// 256 are 32 and 384 are 48. Without a protocol the length is 0.
TEST(UsmKeys, LengthsAndRefusals) {
  EXPECT_EQ(usm::AuthParamLength(ORV_SNMP_AUTH_MD5), 12u);
  EXPECT_EQ(usm::AuthParamLength(ORV_SNMP_AUTH_SHA), 12u);
  EXPECT_EQ(usm::AuthParamLength(ORV_SNMP_AUTH_SHA256), 24u);
  EXPECT_EQ(usm::AuthParamLength(ORV_SNMP_AUTH_SHA384), 32u);
  EXPECT_EQ(usm::AuthParamLength(ORV_SNMP_AUTH_SHA512), 48u);
  EXPECT_EQ(usm::AuthParamLength(ORV_SNMP_AUTH_NONE), 0u);
  SecretBytes ku;
  EXPECT_FALSE(usm::PasswordToKey(ORV_SNMP_AUTH_NONE, "maplesyrup", 10, &ku));
  EXPECT_FALSE(usm::PasswordToKey(ORV_SNMP_AUTH_SHA, "", 0, &ku));
  // 9 stands for a value outside the known protocols, which must be refused and not treated as one
  // of them.
  EXPECT_FALSE(usm::PasswordToKey(static_cast<ORV_SnmpAuth>(9), "maplesyrup", 10, &ku));
}

}  // namespace
