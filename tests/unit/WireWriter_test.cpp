// The bounds-checked wire writer: the bytes of every write as a table, every write
// refused in a buffer one byte too small (and nothing written), failure that sticks,
// fields too long for their length prefix, and patches inside and outside what was
// written.
#include "source/util/wire/WireWriter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using wire::WireWriter;
using Bytes = std::vector<uint8_t>;
using Write = std::function<void(WireWriter&)>;

// Fill value for the output buffers. The rows don't write this byte themselves, so finding it
// unchanged proves that nothing was written there.
constexpr uint8_t kUnwritten = 0xEE;

// One write or sequence of writes with its exact bytes. Rows with ok set are also run against
// buffers that are too small, so wire must hold the complete output.
struct Row {
  const char* what;
  Write write;
  Bytes wire;  // empty with ok false: the writer refuses
  bool ok;
};

const std::vector<Row>& Rows() {
  // One byte more than an 8-bit and a 16-bit length can express. Being static, the strings can be
  // used by the lambdas without a capture and stay alive as long as the table.
  static const std::string kOver8(256, 'x'), kOver16(65536, 'x');
  static const std::vector<Row> rows = {
      {"U8", [](WireWriter& w) { w.U8(0xFE); }, {0xFE}, true},
      {"BE16", [](WireWriter& w) { w.BE16(0x1234); }, {0x12, 0x34}, true},
      {"LE16", [](WireWriter& w) { w.LE16(0x1234); }, {0x34, 0x12}, true},
      {"BE32", [](WireWriter& w) { w.BE32(0x12345678); }, {0x12, 0x34, 0x56, 0x78}, true},
      {"LE32", [](WireWriter& w) { w.LE32(0x12345678); }, {0x78, 0x56, 0x34, 0x12}, true},
      {"BE of three bytes", [](WireWriter& w) { w.BE(0xAA010203, 3); }, {0x01, 0x02, 0x03}, true},
      {"BE of no bytes", [](WireWriter& w) { w.BE(0xAA, 0); }, {}, true},
      {"BE of five bytes is refused", [](WireWriter& w) { w.BE(1, 5); }, {}, false},
      {"bytes", [](WireWriter& w) { w.Bytes("abc", 3); }, {'a', 'b', 'c'}, true},
      {"zeros", [](WireWriter& w) { w.Zeros(3); }, {0, 0, 0}, true},
      {"8-bit prefixed", [](WireWriter& w) { w.Prefixed8("hi", 2); }, {0x02, 'h', 'i'}, true},
      {"BE16 prefixed", [](WireWriter& w) { w.PrefixedBE16("hi", 2); }, {0x00, 0x02, 'h', 'i'}, true},
      {"LE16 prefixed", [](WireWriter& w) { w.PrefixedLE16("hi", 2); }, {0x02, 0x00, 'h', 'i'}, true},
      {"empty prefixed field", [](WireWriter& w) { w.PrefixedBE16(nullptr, 0); }, {0x00, 0x00}, true},
      {"256 bytes do not fit an 8-bit prefix",
       [](WireWriter& w) { w.Prefixed8(kOver8.data(), kOver8.size()); },
       {},
       false},
      {"65536 bytes do not fit a 16-bit prefix",
       [](WireWriter& w) { w.PrefixedBE16(kOver16.data(), kOver16.size()); },
       {},
       false},
      {"nor an LE one", [](WireWriter& w) { w.PrefixedLE16(kOver16.data(), kOver16.size()); }, {}, false},
      {"TLV with its length patched in",
       [](WireWriter& w) {
         w.BE16(0x0001);
         // Remembers where the length goes, because it isn't known yet. Here at is 2 and the final
         // length 7, so the patch writes 7 - 2 - 2 = 3, the bytes after the length field.
         size_t at = w.Length();
         w.BE16(0);
         w.Bytes("abc", 3);
         w.PatchBE16(at, static_cast<uint16_t>(w.Length() - at - 2));
       },
       {0x00, 0x01, 0x00, 0x03, 'a', 'b', 'c'},
       true},
      {"SMB byte count patched in LE",
       [](WireWriter& w) {
         w.LE16(0);
         w.Bytes("ab", 2);
         w.PatchLE16(0, 2);
       },
       {0x02, 0x00, 'a', 'b'},
       true},
      {"a patch over the last written bytes",
       [](WireWriter& w) {
         w.BE16(0);
         w.PatchBE16(0, 0xBEEF);
       },
       {0xBE, 0xEF},
       true},
      {"a patch past what was written is refused",
       [](WireWriter& w) {
         w.BE16(0);
         // Two bytes are written, and a 16-bit patch at offset 1 would end at 3. Patches may
         // change written bytes but not extend the output.
         w.PatchBE16(1, 0xBEEF);
       },
       {},
       false},
      {"failure sticks: a write that fits is not made",
       [](WireWriter& w) {
         // A width of five fails the writer. The U8 that follows would fit easily and is still
         // dropped, so a caller can check Ok once after a whole sequence.
         w.BE(1, 5);
         w.U8(1);
       },
       {},
       false},
  };
  return rows;
}

TEST(WireWriter, WritesTheBytesOfTheTable) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    // Larger than the longest field plus its prefix (65538), so the refused rows fail by their own
    // rule and not for lack of space.
    Bytes out(70000, kUnwritten);
    WireWriter w(out.data(), out.size());
    row.write(w);
    EXPECT_EQ(w.Ok(), row.ok);
    if (row.ok) {
      EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(w.Length())), row.wire);
      // The byte after the reported length must be untouched, which catches a write that goes
      // further than Length admits.
      EXPECT_EQ(out[w.Length()], kUnwritten);
    }
  }
}

TEST(WireWriter, EveryWriteIsRefusedInATooSmallBuffer) {
  for (const Row& row : Rows()) {
    // Rows that are refused anyway prove nothing about space, and an empty write fits a buffer of
    // size 0.
    if (!row.ok || row.wire.empty()) continue;
    for (size_t capacity = 0; capacity < row.wire.size(); ++capacity) {
      SCOPED_TRACE(std::string(row.what) + " into " + std::to_string(capacity) + " bytes");
      // The memory has the full size while the writer is told the smaller capacity. An overrun
      // thus lands in bytes the test owns and can inspect.
      Bytes out(row.wire.size(), kUnwritten);
      WireWriter w(out.data(), capacity);
      row.write(w);
      EXPECT_FALSE(w.Ok());
      // Nothing lands past the capacity, whatever was written before the refusal.
      for (size_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], kUnwritten) << i;
      // Room may be left after the refusal: with capacity 3 the TLV row writes its type, then
      // fails on the length with one byte free. Even a write that would fit must not clear the
      // failure.
      w.U8(1);
      EXPECT_FALSE(w.Ok());
    }
  }
}

TEST(WireWriter, EdgesOfTheContract) {
  // A null buffer is refused if it claims a capacity. With capacity 0 it is valid and accepts
  // empty writes, until the first real byte finds no room.
  EXPECT_FALSE(WireWriter(nullptr, 4).Ok());
  WireWriter none(nullptr, 0);
  none.Bytes(nullptr, 0);
  none.Zeros(0);
  EXPECT_TRUE(none.Ok());
  none.U8(1);
  EXPECT_FALSE(none.Ok());

  // A prefixed field goes whole or not at all: not even its length lands.
  uint8_t small[3] = {kUnwritten, kUnwritten, kUnwritten};
  WireWriter cut(small, sizeof small);
  // The field needs four bytes and three are available. The two-byte length would fit by itself,
  // so the writer has to check the total before writing it.
  cut.PrefixedBE16("hi", 2);
  EXPECT_FALSE(cut.Ok());
  EXPECT_EQ(Bytes(small, small + 3), Bytes(3, kUnwritten));

  // The longest field an 8-bit prefix holds.
  std::string longest(255, 'x');
  // One length byte and 255 data bytes fill this buffer exactly, so the test covers the largest
  // prefix value and a write that ends at the capacity.
  Bytes out(256, kUnwritten);
  WireWriter w(out.data(), out.size());
  w.Prefixed8(longest.data(), longest.size());
  EXPECT_TRUE(w.Ok());
  EXPECT_EQ(w.Length(), 256u);
  EXPECT_EQ(out[0], 0xFF);
}

}  // namespace
