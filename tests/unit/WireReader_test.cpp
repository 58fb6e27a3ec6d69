// The bounds-checked wire reader: every read as a table over its input, every
// truncation of every read refused, failure that sticks, and length-prefixed fields
// whose length lies.
#include "source/util/wire/WireReader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using wire::WireReader;
using Bytes = std::vector<uint8_t>;
using Read = std::function<uint32_t(WireReader&)>;

// A field as a number a row can compare: its length, and its first byte above it.
uint32_t Field(const WireReader& f) {
  // The length fills the low 16 bits and the first byte the next 8, so a field "abc" gives
  // 0x610003 and an empty one 0. A valid field stays at or below 0x00FFFFFF and can't be mistaken
  // for the failure value 0xFFFFFFFF.
  return f.Ok() ? static_cast<uint32_t>(f.Remaining()) | (f.Remaining() ? uint32_t{f.Data()[0]} << 16 : 0)
                : 0xFFFFFFFFu;
}

const Read kU8 = [](WireReader& r) { return uint32_t{r.U8()}; };
const Read kBE16 = [](WireReader& r) { return uint32_t{r.BE16()}; };
const Read kLE16 = [](WireReader& r) { return uint32_t{r.LE16()}; };
const Read kBE32 = [](WireReader& r) { return r.BE32(); };
const Read kLE32 = [](WireReader& r) { return r.LE32(); };
const Read kBE24 = [](WireReader& r) { return r.BE(3); };
// Bytes returns a pointer into the input, or null when fewer than 3 bytes are left. The null
// becomes 0 here, the value the numeric reads give on failure.
const Read kBytes3 = [](WireReader& r) {
  const uint8_t* p = r.Bytes(3);
  return p ? uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2] : 0;
};
// Skip yields no value, so the constant 0 just fills the row's value list. Whether it worked shows
// in Ok and Remaining.
const Read kSkip2 = [](WireReader& r) {
  r.Skip(2);
  return 0u;
};
const Read kPrefixed8 = [](WireReader& r) { return Field(r.Prefixed8()); };
const Read kPrefixedBE16 = [](WireReader& r) { return Field(r.PrefixedBE16()); };
const Read kPrefixedLE16 = [](WireReader& r) { return Field(r.PrefixedLE16()); };

// reads and values run in parallel, one expected value per read. ok and remaining describe the
// reader after the last read of the row.
struct Row {
  const char* what;
  Bytes input;
  std::vector<Read> reads;
  std::vector<uint32_t> values;
  bool ok;
  size_t remaining;
};

TEST(WireReader, ReadsAsTheTableSays) {
  const uint32_t kFailedField = 0xFFFFFFFFu;
  // A length that lies fails the reader as well as the field: 04 'a' 'b' 'c' promises four bytes
  // with three left, so the following U8 gives 0. Read big-endian, 02 00 promises 512. In the TLV
  // row, type 1 has a two-byte field starting with 0xAB (0xAB0002), and type 5 has an empty one
  // (0).
  const std::vector<Row> rows = {
      {"bytes one by one", {0x01, 0xFE}, {kU8, kU8}, {0x01, 0xFE}, true, 0},
      {"BE16 is network order", {0x12, 0x34, 0x56}, {kBE16}, {0x1234}, true, 1},
      {"LE16 is SMB order", {0x12, 0x34}, {kLE16}, {0x3412}, true, 0},
      {"BE32", {0x12, 0x34, 0x56, 0x78}, {kBE32}, {0x12345678}, true, 0},
      {"LE32", {0x12, 0x34, 0x56, 0x78}, {kLE32}, {0x78563412}, true, 0},
      {"BE of three bytes", {0x01, 0x02, 0x03, 0x04}, {kBE24, kU8}, {0x010203, 0x04}, true, 0},
      {"bytes and skip", {0xAA, 0xBB, 0x01, 0x02, 0x03}, {kSkip2, kBytes3}, {0, 0x010203}, true, 0},
      {"a read past the end fails and returns 0", {0x12}, {kBE16}, {0}, false, 0},
      {"failure sticks: a byte that is there is not read", {0x12}, {kBE32, kU8}, {0, 0}, false, 0},
      {"8-bit prefixed field", {0x03, 'a', 'b', 'c', 'x'}, {kPrefixed8, kU8}, {0x610003, 'x'}, true, 0},
      {"empty 8-bit prefixed field", {0x00, 'x'}, {kPrefixed8, kU8}, {0, 'x'}, true, 0},
      {"8-bit length lies", {0x04, 'a', 'b', 'c'}, {kPrefixed8, kU8}, {kFailedField, 0}, false, 0},
      {"BE16 prefixed field", {0x00, 0x02, 'h', 'i'}, {kPrefixedBE16}, {0x680002}, true, 0},
      {"BE16 length lies", {0x00, 0x03, 'h', 'i'}, {kPrefixedBE16}, {kFailedField}, false, 0},
      {"BE16 length read as LE would lie", {0x02, 0x00, 'h', 'i'}, {kPrefixedBE16}, {kFailedField}, false, 0},
      {"LE16 prefixed field", {0x02, 0x00, 'h', 'i'}, {kPrefixedLE16}, {0x680002}, true, 0},
      {"LE16 length lies", {0x03, 0x00, 'h', 'i'}, {kPrefixedLE16}, {kFailedField}, false, 0},
      {"length with no field", {0x00}, {kPrefixedBE16}, {kFailedField}, false, 0},
      {"TLVs: type, length, value",
       {0x00, 0x01, 0x00, 0x02, 0xAB, 0xCD, 0x00, 0x05, 0x00, 0x00},
       {kBE16, kPrefixedBE16, kBE16, kPrefixedBE16},
       {1, 0xAB0002, 5, 0},
       true,
       0},
      {"a TLV whose length lies ends the list",
       {0x00, 0x01, 0xFF, 0xFF, 0xAB},
       {kBE16, kPrefixedBE16, kBE16},
       {1, kFailedField, 0},
       false,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WireReader r(row.input.data(), row.input.size());
    std::vector<uint32_t> got;
    for (const Read& read : row.reads) got.push_back(read(r));
    EXPECT_EQ(got, row.values);
    EXPECT_EQ(r.Ok(), row.ok);
    // A failed reader reports nothing left even if bytes were unread: BE16 over the single byte
    // 0x12 ends with 0 remaining.
    EXPECT_EQ(r.Remaining(), row.remaining);
    // Data is null exactly when the reader has failed. A reader that has consumed its whole input
    // still returns a pointer, so null can't be used as an end test.
    EXPECT_EQ(r.Data() == nullptr, !row.ok);
  }
}

TEST(WireReader, EveryTruncationOfEveryReadIsRefused) {
  struct Kind {
    const char* what;
    Read read;
    Bytes whole;  // just enough for the read
  };
  // Each input is exactly as long as its read needs, so any shorter prefix of it must fail. The
  // loop first checks that the full input succeeds and leaves nothing over.
  const std::vector<Kind> kinds = {
      {"U8", kU8, {0xA1}},
      {"BE16", kBE16, {0xA1, 0xA2}},
      {"LE16", kLE16, {0xA1, 0xA2}},
      {"BE32", kBE32, {0xA1, 0xA2, 0xA3, 0xA4}},
      {"LE32", kLE32, {0xA1, 0xA2, 0xA3, 0xA4}},
      {"BE(3)", kBE24, {0xA1, 0xA2, 0xA3}},
      {"Bytes(3)", kBytes3, {0xA1, 0xA2, 0xA3}},
      {"Skip(2)", kSkip2, {0xA1, 0xA2}},
      {"Prefixed8", kPrefixed8, {0x02, 0xA2, 0xA3}},
      {"PrefixedBE16", kPrefixedBE16, {0x00, 0x02, 0xA3, 0xA4}},
      {"PrefixedLE16", kPrefixedLE16, {0x02, 0x00, 0xA3, 0xA4}},
  };
  for (const Kind& kind : kinds) {
    WireReader whole(kind.whole.data(), kind.whole.size());
    kind.read(whole);
    EXPECT_TRUE(whole.Ok()) << kind.what;
    EXPECT_EQ(whole.Remaining(), 0u) << kind.what;
    // For the 16-bit prefixed kinds this covers four cuts: no input, half a length, a length
    // without data, and one data byte of two.
    for (size_t n = 0; n < kind.whole.size(); ++n) {
      SCOPED_TRACE(std::string(kind.what) + " over " + std::to_string(n) + " bytes");
      WireReader r(kind.whole.data(), n);
      uint32_t value = kind.read(r);
      EXPECT_FALSE(r.Ok());
      EXPECT_TRUE(value == 0 || value == 0xFFFFFFFFu);  // 0, or a failed field
      EXPECT_EQ(r.Remaining(), 0u);
      // A further read after the refusal must give 0 too, whatever the truncated input still held.
      EXPECT_EQ(r.U8(), 0u);
    }
  }
}

TEST(WireReader, EdgesOfTheContract) {
  // A zero-length read of an empty reader is not a failure, and not null either.
  WireReader empty;
  // Null is reserved for failure, so reading zero bytes has to return something else even when
  // there is no input.
  EXPECT_NE(empty.Bytes(0), nullptr);
  EXPECT_TRUE(empty.Ok());
  EXPECT_EQ(empty.String(0), "");
  // A null pointer is valid input as long as its length is 0; with a length it puts the reader in
  // the failed state from the start.
  EXPECT_TRUE(WireReader(nullptr, 0).Ok());
  EXPECT_FALSE(WireReader(nullptr, 4).Ok());

  // BE takes 0 to 4 bytes; asking for more fails without reading.
  const uint8_t five[] = {1, 2, 3, 4, 5};
  WireReader wide(five, sizeof five);
  // BE(0) yields 0 without failing, so the failure checked below comes from BE(5). Five bytes are
  // present, which shows that the limit is the width of the result and not the input.
  EXPECT_EQ(wide.BE(0), 0u);
  EXPECT_EQ(wide.BE(5), 0u);
  EXPECT_FALSE(wide.Ok());

  // A field is a reader of its own: running past its end fails the field only.
  const uint8_t tlv[] = {0x02, 'h', 'i', '!'};
  WireReader outer(tlv, sizeof tlv);
  // Takes the length and two bytes from outer at once, leaving '!' there. The overlong read that
  // follows affects field alone, so a parser has to check the field as well as the outer reader.
  WireReader field = outer.Prefixed8();
  EXPECT_EQ(field.String(3), "");
  EXPECT_FALSE(field.Ok());
  EXPECT_TRUE(outer.Ok());
  EXPECT_EQ(outer.String(1), "!");
  EXPECT_TRUE(outer.AtEnd());

  // Fail() marks a value read but forbidden, and sticks like any other failure.
  WireReader checked(tlv, sizeof tlv);
  checked.U8();
  // The input still has bytes, yet later reads give 0. Readers taken from a failed one are failed
  // as well, even a Sub of zero bytes, so a forbidden value can't be lost by going one level down.
  checked.Fail();
  EXPECT_EQ(checked.U8(), 0u);
  EXPECT_FALSE(checked.Prefixed8().Ok());
  EXPECT_EQ(checked.Sub(0).Ok(), false);
}

}  // namespace
