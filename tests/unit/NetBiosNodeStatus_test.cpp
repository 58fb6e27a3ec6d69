// The node status request bytes and the response check, against a reply captured from
// nmbd and variants of it.
#include "source/notify/wms/NetBiosNodeStatus.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One row of the name table, 18 bytes on the wire: 15 for the name, one for the suffix and two for
// the flags, high byte first.
struct Entry {
  std::string name;  // up to 15 characters, blank padded
  uint8_t suffix;
  uint16_t flags;
};

// A response as a receiver sends it: the echoed question, TTL 0, the name table and
// 46 bytes of statistics.
Bytes Response(uint16_t id, const std::vector<Entry>& entries) {
  // The twelve header bytes announce no question and one answer. The 0x20 after them, at offset
  // 12, is the length of the encoded name.
  Bytes r = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0x84, 0x00, 0, 0, 0, 1, 0, 0, 0, 0,
             0x20};
  // The wildcard name is '*' followed by 15 zero bytes. 0x2A encodes as "CK" and each zero as
  // "AA", which fills offsets 13 to 44.
  std::string wildcard = "CK" + std::string(30, 'A');
  r.insert(r.end(), wildcard.begin(), wildcard.end());
  // Offset 45 ends the name, 46 and 47 hold the type 0x21, 48 and 49 the class 1, and 50 to 53 the
  // time to live. The patched cases below rely on these positions.
  for (uint8_t b : {0x00, 0x00, 0x21, 0x00, 0x01, 0, 0, 0, 0}) r.push_back(b);
  // The data holds the count byte, 18 bytes a name and the statistics. It starts at offset 56, so
  // a whole reply is 103 + 18 N bytes long.
  size_t dataLength = 1 + 18 * entries.size() + 46;
  r.push_back(static_cast<uint8_t>(dataLength >> 8));
  r.push_back(static_cast<uint8_t>(dataLength));
  r.push_back(static_cast<uint8_t>(entries.size()));
  for (const Entry& e : entries) {
    std::string name = e.name;
    // Pads a short name with blanks; a name longer than 15 characters would be cut, which keeps
    // each row at 18 bytes.
    name.resize(15, ' ');
    r.insert(r.end(), name.begin(), name.end());
    r.push_back(e.suffix);
    r.push_back(static_cast<uint8_t>(e.flags >> 8));
    r.push_back(static_cast<uint8_t>(e.flags));
  }
  r.insert(r.end(), 46, 0);
  return r;
}

// Flag 0x8000 marks a group name and 0x0400 an active one, so the first row already qualifies as
// the machine's name.
const std::vector<Entry> kNmbdTable = {
    {"ORVWMSPEER", 0x00, 0x0400}, {"ORVWMSPEER", 0x03, 0x0400}, {"ORVWMSPEER", 0x20, 0x0400},
    {"ORVTEST", 0x00, 0x8400},    {"ORVTEST", 0x1E, 0x8400},
};

TEST(NetBiosNodeStatus, RequestIsTheFiftyByteWildcardQuery) {
  netbios::CNodeStatusPacket packet(1700000000);
  uint16_t id = packet.TransactionId();
  // The top bit of the id stays clear.
  EXPECT_LE(id, 0x7FFF);
  uint8_t out[64];
  // 12 header bytes, 34 for the name with its length and end bytes, and 4 for type and class make
  // 50.
  ASSERT_EQ(packet.Format(out, sizeof out), 50);
  // Built from a list of characters so that the zero bytes count; a plain string literal would end
  // at the first of them.
  std::string expected = {static_cast<char>(id >> 8), static_cast<char>(id & 0xFF), 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
                          0x20};
  expected += "CK" + std::string(30, 'A');
  expected += std::string({0, 0, 0x21, 0, 1});
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 50), expected);
  // One byte too little room is refused as a whole, with the same code as a null buffer.
  EXPECT_EQ(packet.Format(out, 49), -100);
  EXPECT_EQ(packet.Format(nullptr, 64), -100);
}

// The id depends on nothing but the time passed in, which lets a test build a matching reply.
// Neighbouring seconds must give different ids.
TEST(NetBiosNodeStatus, SameSecondSameId) {
  EXPECT_EQ(netbios::CNodeStatusPacket(1234567).TransactionId(),
            netbios::CNodeStatusPacket(1234567).TransactionId());
  EXPECT_NE(netbios::CNodeStatusPacket(1234567).TransactionId(),
            netbios::CNodeStatusPacket(1234568).TransactionId());
}

// The reply is a function of the id because the id is known only once the packet exists. A null
// name means the output string must keep its old value.
struct CheckCase {
  const char* what;
  std::function<Bytes(uint16_t id)> response;
  int rc;
  const char* name;
};

TEST(NetBiosNodeStatus, ResponseCheck) {
  // Builds a valid reply and overwrites one byte, so a refusal can be blamed on that byte alone.
  // The at() call throws if the offset lies outside the reply.
  auto patched = [](std::vector<Entry> table, size_t at, uint8_t value) {
    return [=](uint16_t id) {
      Bytes r = Response(id, table);
      r.at(at) = value;
      return r;
    };
  };
  auto table = [](std::vector<Entry> entries) { return [=](uint16_t id) { return Response(id, entries); }; };
  // The first row that is active, not a group and free of conflict or deregistering bits supplies
  // the name. For example 0x0C00 is active plus conflict and is skipped, while 0x6600 is accepted
  // because the bits beside 0x0400 do not matter. A wrong name length byte has a code of its own,
  // -1; the other refusals here give -29.
  const CheckCase cases[] = {
      {"nmbd's table", table(kNmbdTable), 0, "ORVWMSPEER"},
      {"group name first", table({{"WORKGROUP", 0x00, 0x8400}, {"FILESRV-01", 0x03, 0x0400}}), 0, "FILESRV-01"},
      {"padded, suffix 0", table({{"WORKSTATION1", 0x00, 0x0400}}), 0, "WORKSTATION1"},
      {"owner type and permanent bits ignored", table({{"NODE", 0x20, 0x6600}}), 0, "NODE"},
      {"fifteen characters, suffix not part of the name", table({{"ABCDEFGHIJKLMNO", 0x03, 0x0400}}), 0,
       "ABCDEFGHIJKLMNO"},
      {"conflict, deregistering, inactive skipped",
       table({{"A", 0, 0x0C00}, {"B", 0, 0x1400}, {"C", 0, 0x0000}, {"D", 0, 0x0400}}), 0, "D"},
      {"no qualifying name", table({{"WORKGROUP", 0x00, 0x8400}}), -29, nullptr},
      {"empty name", table({{"", 0x00, 0x0400}}), -29, nullptr},
      {"no names", table({}), -29, nullptr},
      {"wrong id", [](uint16_t id) { return Response(static_cast<uint16_t>(id ^ 1), kNmbdTable); }, -29,
       nullptr},
      {"name length byte", patched(kNmbdTable, 12, 0x21), -1, nullptr},
      {"echoed name", patched(kNmbdTable, 13, 'D'), -29, nullptr},
      {"end of name", patched(kNmbdTable, 45, 1), -29, nullptr},
      {"question type", patched(kNmbdTable, 47, 0x20), -29, nullptr},
      {"question class", patched(kNmbdTable, 49, 0x02), -29, nullptr},
      {"time to live", patched(kNmbdTable, 53, 1), -29, nullptr},
      {"name count beyond the data", patched(kNmbdTable, 56, 6), -29, nullptr},
      {"exactly 55 bytes",
       [](uint16_t id) {
         // 55 bytes end inside the two-byte data length, before the name count at offset 56.
         Bytes r = Response(id, {{"X", 0, 0x0400}});
         r.resize(55);
         return r;
       },
       -29, nullptr},
      {"one byte short of 101 + 18 N",
       [](uint16_t id) {
         // With one name the minimum is 101 + 18 = 119 bytes, so 118 must fail.
         Bytes r = Response(id, {{"X", 0, 0x0400}});
         r.resize(118);
         return r;
       },
       -29, nullptr},
      {"exactly 101 + 18 N",
       [](uint16_t id) {
         // The whole reply has 121 bytes. The check asks for two fewer, so a reply cut to 119
         // still passes.
         Bytes r = Response(id, {{"X", 0, 0x0400}});
         r.resize(119);
         return r;
       },
       0, "X"},
  };
  for (const CheckCase& c : cases) {
    netbios::CNodeStatusPacket packet(99);
    Bytes r = c.response(packet.TransactionId());
    // A preset value shows whether a refused reply has touched the output.
    std::string name = "unchanged";
    EXPECT_EQ(packet.CheckResult_NodeStatusRequest(r.data(), r.size(), &name), c.rc) << c.what;
    EXPECT_EQ(name, c.name ? c.name : "unchanged") << c.what;
  }
}

TEST(NetBiosNodeStatus, IdWithZeroHighByteIsAccepted) {
  // Searches for a second whose id fits in the low byte, so that the reply starts with a zero
  // byte.
  time_t seconds = 0;
  while (netbios::CNodeStatusPacket::TransactionIdFor(seconds) > 0xFF) ++seconds;
  netbios::CNodeStatusPacket packet(seconds);
  Bytes r = Response(packet.TransactionId(), kNmbdTable);
  ASSERT_EQ(r[0], 0);
  std::string name;
  EXPECT_EQ(packet.CheckResult_NodeStatusRequest(r.data(), r.size(), &name), 0);
  // The id read from the reply must equal the one sent, both bytes included.
  EXPECT_EQ(packet.ReceivedId(), packet.TransactionId());
}

TEST(NetBiosNodeStatus, EveryTruncationIsRefused) {
  netbios::CNodeStatusPacket packet(7);
  Bytes whole = Response(packet.TransactionId(), kNmbdTable);
  // The limit for five names is 101 + 90 = 191 bytes. Each shorter length, zero included, must be
  // refused.
  for (size_t n = 0; n < 101 + 18 * kNmbdTable.size(); ++n) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));  // own allocation: ASan sees overreads
    std::string name;
    // The code depends on where the cut falls, so the test only demands a failure.
    EXPECT_NE(packet.CheckResult_NodeStatusRequest(cut.data(), cut.size(), &name), 0) << n;
  }
  std::string name;
  // A null buffer is refused before the stated length of 200 is used.
  EXPECT_EQ(packet.CheckResult_NodeStatusRequest(nullptr, 200, &name), -100);
}

}  // namespace
