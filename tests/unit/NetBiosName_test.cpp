// First-level name encoding of NetBIOS names and the packet dump of the trace.
#include "source/notify/wms/NetBiosName.hpp"

#include <gtest/gtest.h>

#include <string>

#include "source/notify/wms/NetBiosDump.hpp"

namespace {

// The 'x' fill makes unwritten bytes visible, and the result takes the whole field by size because
// the encoded name carries no terminator.
std::string Encode(const char* name, bool checkLength, int* rc) {
  uint8_t field[netbios::kEncodedNameLength];
  std::fill(field, field + sizeof field, 'x');
  *rc = netbios::EncodeNetBiosName(field, name, checkLength);
  return std::string(reinterpret_cast<char*>(field), sizeof field);
}

// One call of EncodeNetBiosName with its expected code and 32 encoded characters.
struct EncodeCase {
  const char* name;
  bool checkLength;
  int rc;
  const char* encoded;  // null when the field must stay untouched
};

TEST(NetBiosName, EncodesUpperCasedWithMessengerSuffix) {
  // Each byte becomes two letters, high half first, counted from 'A': 'p' is upper-cased to 0x50
  // and gives "FA", a padding blank 0x20 gives "CA", the closing suffix 0x03 gives "AD".
  const EncodeCase cases[] = {
      {"pc1", true, 0, "FAEDDBCACACACACACACACACACACACAAD"},
      {"", true, 0, "CACACACACACACACACACACACACACACAAD"},
      {"ABCDEFGHIJKLMNO", true, 0, "EBECEDEEEFEGEHEIEJEKELEMENEOEPAD"},
      {"ABCDEFGHIJKLMNOP", true, -100, nullptr},
      // Without the check the 16th character takes the suffix's place.
      {"abcdefghijklmnopq", false, 0, "EBECEDEEEFEGEHEIEJEKELEMENEOEPFA"},
      {"a-b_c", false, 0, "EBCNECFPEDCACACACACACACACACACAAD"},
  };
  for (const EncodeCase& c : cases) {
    int rc = 1;
    std::string field = Encode(c.name, c.checkLength, &rc);
    EXPECT_EQ(rc, c.rc) << c.name;
    EXPECT_EQ(field, c.encoded ? std::string(c.encoded) : std::string(32, 'x')) << c.name;
  }
  // A null name is refused even with the length check off, and the field keeps its fill.
  int rc = 1;
  EXPECT_EQ(Encode(nullptr, false, &rc), std::string(32, 'x'));
  EXPECT_EQ(rc, -100);
}

TEST(NetBiosDump, TenBytesALineBetweenRules) {
  // Ten "0xNN" groups with nine blanks between them make 49 characters.
  const std::string rule(49, '-');
  uint8_t bytes[12];
  for (int i = 0; i < 12; ++i) bytes[i] = static_cast<uint8_t>(0xF0 + i);
  EXPECT_EQ(netbios::FormatPacketDump(true, bytes, 12),
            "Send >>>>\n" + rule + "\n0xF0 0xF1 0xF2 0xF3 0xF4 0xF5 0xF6 0xF7 0xF8 0xF9 \n0xFA 0xFB \n" +
                rule + "\n");
  // Exactly ten bytes must not leave an empty second line.
  EXPECT_EQ(netbios::FormatPacketDump(false, bytes, 10),
            "Receive <<<\n" + rule + "\n0xF0 0xF1 0xF2 0xF3 0xF4 0xF5 0xF6 0xF7 0xF8 0xF9 \n" + rule + "\n");
}

}  // namespace
