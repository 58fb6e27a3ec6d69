// snmptrap's OID TYPE VALUE triples: the BER each type letter produces (RFC 2578 section
// 7.1, RFC 3416 ObjectSyntax, X.690 section 8) byte for byte, and every malformed name,
// letter and value refused with its own code.
#include "source/notify/snmp/SnmpVarBindText.hpp"

#include <gtest/gtest.h>

#include <string>

#include "source/notify/snmp/SnmpValue.hpp"

namespace {

// Runs text bindings through ParseVarBind and checks both outcomes with tables. A good binding
// goes on through ValueSize and WriteValue into a buffer of exactly the predicted size, and Hex
// turns the result into spaced lower-case pairs, so a failure prints as readable octets. A bad
// binding must give its code from ParseVarBind and the same one from CheckSNMPVarBind.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The binding's value as its tag, length and content.
std::string ValueBytes(char type, const char* value) {
  ORV_SnmpVarBind text{"1.3.6.1.4.1.32473.9", type, value};
  snmp::VarBind b;
  EXPECT_EQ(snmp::ParseVarBind(text, &b), ORV_OK) << type << " " << (value ? value : "(null)");
  // ValueSize counts the tag and length octets too: 'i' with "128" gives 4, for 02 02 00 80.
  std::string out(snmp::ValueSize(b.value), '\0');
  ber::Writer w(reinterpret_cast<uint8_t*>(&out[0]), out.size());
  snmp::WriteValue(&w, b.value);
  EXPECT_TRUE(w.Ok());
  // The equal size shows that ValueSize promised no more octets than WriteValue wrote; a string
  // with spare octets would end in zeros.
  EXPECT_EQ(w.Size(), out.size());
  return Hex(out);
}

// Integers take the fewest octets that keep the sign: 128 is 00 80, since 80 alone would be -128,
// and 4294967295 takes five octets. Bits count from the top of the first octet: "0 3 9" sets 0x80
// and 0x10 in the first and 0x40 in the second, giving 90 40. The value of 'n' has no effect, so
// null passes.
TEST(SnmpVarBindText, EachTypeLetterHasItsBer) {
  struct {
    char type;
    const char* value;
    const char* ber;
  } cases[] = {
      {'i', "0", "02 01 00"},
      {'i', "127", "02 01 7f"},
      {'i', "128", "02 02 00 80"},
      {'i', "-1", "02 01 ff"},
      {'i', "-129", "02 02 ff 7f"},
      {'i', "2147483647", "02 04 7f ff ff ff"},
      {'i', "-2147483648", "02 04 80 00 00 00"},
      {'u', "0", "42 01 00"},
      {'u', "200", "42 02 00 c8"},
      {'u', "4294967295", "42 05 00 ff ff ff ff"},
      {'c', "2147483648", "41 05 00 80 00 00 00"},
      {'c', "65536", "41 03 01 00 00"},
      {'t', "12345", "43 02 30 39"},
      {'t', "4294967295", "43 05 00 ff ff ff ff"},
      {'a', "10.1.2.3", "40 04 0a 01 02 03"},
      {'a', "255.255.255.0", "40 04 ff ff ff 00"},
      {'o', "1.3.6.1.4.1.32473", "06 08 2b 06 01 04 01 81 fd 59"},
      {'o', ".0.0", "06 01 00"},
      {'s', "host x", "04 06 68 6f 73 74 20 78"},
      {'s', "", "04 00"},
      {'x', "0a 1B ff", "04 03 0a 1b ff"},
      {'x', "0a1bff", "04 03 0a 1b ff"},
      {'x', "", "04 00"},
      {'d', "1 2 255", "04 03 01 02 ff"},
      {'d', "10.27", "04 02 0a 1b"},
      {'b', "0 3 9", "04 02 90 40"},
      {'b', "0,7", "04 01 81"},
      {'b', "15", "04 02 00 01"},
      {'n', "ignored", "05 00"},
      {'n', nullptr, "05 00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValueBytes(c.type, c.value), c.ber) << c.type << " " << (c.value ? c.value : "(null)");
}

// Each row spoils one part of the binding, so its code can come from that part alone. Several
// numbers sit just outside their range, such as 2147483648 for 'i' and 65536 for 'b', and the
// letters are case-sensitive: 'I' is refused although 'i' is known.
TEST(SnmpVarBindText, MalformedBindingsAreRefusedEachWithItsCode) {
  struct {
    const char* oid;
    char type;
    const char* value;
    int code;
  } cases[] = {
      {"1.3.x", 's', "v", ORV_SNMP_BAD_VAR_OID},
      {"", 's', "v", ORV_SNMP_BAD_VAR_OID},
      {nullptr, 's', "v", ORV_SNMP_BAD_VAR_OID},
      {"3.1", 's', "v", ORV_SNMP_BAD_VAR_OID},  // the first arc is 0, 1 or 2
      {"1.3.6", 'q', "v", ORV_SNMP_BAD_VAR_TYPE},
      {"1.3.6", '\0', "v", ORV_SNMP_BAD_VAR_TYPE},
      {"1.3.6", 'I', "1", ORV_SNMP_BAD_VAR_TYPE},
      {"1.3.6", 'i', "2147483648", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'i', "-2147483649", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'i', "12x", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'i', "", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'i', "-", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'i', nullptr, ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'u', "-1", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'u', "4294967296", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'c', "1.5", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 't', "0x10", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'a', "10.1.2", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'a', "10.1.2.256", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'a', "::1", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'o', "1.3.x", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'o', "", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'x', "0a1", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'x', "zz", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'd', "256", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'd', "1 -2", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'b', "65536", ORV_SNMP_BAD_VAR_VALUE},
      {"1.3.6", 'b', "a", ORV_SNMP_BAD_VAR_VALUE},
  };
  for (const auto& c : cases) {
    snmp::VarBind b;
    ORV_SnmpVarBind text{c.oid, c.type, c.value};
    EXPECT_EQ(snmp::ParseVarBind(text, &b), c.code)
        << (c.oid ? c.oid : "(null)") << " " << c.type << " " << (c.value ? c.value : "(null)");
    EXPECT_EQ(CheckSNMPVarBind(&text), c.code);
  }
  // A null binding has a code of its own, apart from the one for a binding whose OID is null.
  EXPECT_EQ(CheckSNMPVarBind(nullptr), ORV_SNMP_MISSING_ARGUMENT);
}

}  // namespace
