// The SNMPv1 trap: exact encoding, sentence limits, and sending to a UDP receiver on
// loopback (the destination port comes from ORVNOTIFY_SNMP_TRAP_PORT here, so the test
// needs no privilege and keeps clear of a real trap receiver on 162).
#include "source/notify/snmp/SNMPTrapImpl.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/orvnotify.h"
#include "orvnotify/orvnotify_snmp.h"
#include "source/util/net/LocalHost.hpp"
#include "support/TestEnv.hpp"
#include "support/UdpReceiver.hpp"

namespace {

// The buffer is exactly as large as EncodedSize says, so each use also checks that the size and
// the encoder agree. The check does not end the test, because a fatal gtest assertion needs a
// function that returns void.
std::vector<uint8_t> Encoded(const CSNMPTrapImpl& trap) {
  std::vector<uint8_t> out(trap.EncodedSize());
  EXPECT_TRUE(trap.Encode(out.data(), out.size()));
  return out;
}

// A fresh trap with a fixed agent address and time stamp, so the bytes are known.
struct FixedTrap : CSNMPTrapImpl {
  explicit FixedTrap(unsigned long specific = 1, const char* community = "public") {
    SetConfig(specific, community);
    const uint8_t zero[4] = {0, 0, 0, 0};
    SetAgentAddress(zero);
    SetTimeStamp(0);
  }
};

// Finds needle in haystack; the offset or -1.
long Find(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  // The sum on the left keeps a needle longer than the haystack from wrapping an unsigned
  // difference; the loop then does not run and -1 comes back.
  for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
    if (std::equal(needle.begin(), needle.end(), haystack.begin() + static_cast<long>(i)))
      return static_cast<long>(i);
  return -1;
}

// The outer length 0x3A is 58, plus two bytes of tag and length gives 60. Inside come version 0,
// the community, and the trap (0xA4) with its enterprise, zero agent address, generic 6, specific
// 1, time stamp 0 and a list of one binding that holds "hi".
TEST(SNMPTrapImpl, EncodesTheSixtyByteExample) {
  FixedTrap trap;
  trap.InsertOneSentence("hi");
  const std::vector<uint8_t> expected = {
      0x30, 0x3A, 0x02, 0x01, 0x00, 0x04, 0x06, 0x70, 0x75, 0x62, 0x6C, 0x69, 0x63, 0xA4, 0x2D,
      0x06, 0x09, 0x2B, 0x06, 0x01, 0x04, 0x01, 0xAE, 0x2B, 0x81, 0x0D, 0x40, 0x04, 0x00, 0x00,
      0x00, 0x00, 0x02, 0x01, 0x06, 0x02, 0x01, 0x01, 0x43, 0x01, 0x00, 0x30, 0x11, 0x30, 0x0F,
      0x06, 0x09, 0x2B, 0x06, 0x01, 0x04, 0x01, 0xAE, 0x2B, 0x81, 0x0D, 0x04, 0x02, 0x68, 0x69};
  EXPECT_EQ(Encoded(trap), expected);
  // One byte less than needed must make the encoder refuse.
  std::vector<uint8_t> small(59);
  EXPECT_FALSE(trap.Encode(small.data(), small.size()));
}

TEST(SNMPTrapImpl, LengthAndIntegerOctets) {
  FixedTrap trap(200);
  trap.InsertOneSentence(std::string(200, 'x').c_str());
  std::vector<uint8_t> bytes = Encoded(trap);
  // 0xC8 is 200. The sentence length is written as 0x82 and two bytes, although 0x81 and one byte
  // could hold it; a receiver's parser accepts both, but this test pins the bytes.
  EXPECT_NE(Find(bytes, {0x04, 0x82, 0x00, 0xC8, 'x'}), -1);               // the sentence
  // The specific number 200 takes two bytes: 0xC8 alone has its top bit set and would read as a
  // negative integer.
  EXPECT_NE(Find(bytes, {0x02, 0x01, 0x06, 0x02, 0x02, 0x00, 0xC8}), -1);  // generic 6, specific 200
  EXPECT_EQ(bytes[0], 0x30);
  EXPECT_EQ(bytes[1], 0x82);  // the whole message is past 127 bytes
  // Bytes 2 and 3 hold the length of what follows, so the four bytes of tag and length are added
  // to get the whole size.
  EXPECT_EQ(bytes.size(), static_cast<size_t>((bytes[2] << 8 | bytes[3]) + 4));

  // A number that fills 32 bits goes out as four bytes, without the leading zero that 200 gets.
  // The 0x43 at the end of the needle is the tag of the time stamp and proves that the integer
  // stops there.
  FixedTrap high(0x80000000u);
  high.InsertOneSentence("x");
  EXPECT_NE(Find(Encoded(high), {0x02, 0x01, 0x06, 0x02, 0x04, 0x80, 0x00, 0x00, 0x00, 0x43}), -1);
}

std::vector<std::string> Sentences(const CSNMPTrapImpl& trap) {
  std::vector<std::string> out;
  for (int i = 0; i < trap.SentenceCount(); ++i) out.push_back(trap.Sentence(i));
  return out;
}

TEST(SNMPTrapImpl, SplitsAndBoundsSentences) {
  {
    FixedTrap trap;
    // Carriage returns and line feeds separate sentences in any mix, and empty pieces are dropped.
    // The four calls add up in one trap: two sentences from this one, one from the next, none from
    // the bare line end or the null pointer.
    trap.InsertOneSentence("a\r\n\r\nb");
    trap.InsertOneSentence("\n\rc\r");
    trap.InsertOneSentence("\r\n");
    trap.InsertOneSentence(nullptr);
    EXPECT_EQ(Sentences(trap), (std::vector<std::string>{"a", "b", "c"}));
  }
  {
    FixedTrap trap;
    trap.InsertOneSentence(std::string(3000, 'q').c_str());
    ASSERT_EQ(trap.SentenceCount(), 1);
    // What lies past 2500 characters is lost; it does not become a second sentence.
    EXPECT_EQ(trap.Sentence(0), std::string(2500, 'q'));
  }
  {
    FixedTrap trap;
    for (int i = 0; i < 60; ++i) trap.InsertOneSentence(("line " + std::to_string(i)).c_str());
    ASSERT_EQ(trap.SentenceCount(), 50);
    // The first fifty stay and the last ten are dropped, so index 49 still holds the fiftieth
    // line.
    EXPECT_EQ(trap.Sentence(49), "line 49");
  }
  {
    FixedTrap trap;
    trap.InsertOneSentence("one\ntwo");
    trap.ResetBuffer();
    EXPECT_EQ(trap.SentenceCount(), 0);
    trap.InsertOneSentence("three");
    EXPECT_EQ(Sentences(trap), (std::vector<std::string>{"three"}));
  }
}

TEST(SNMPTrapImpl, MessageNeverPassesEightKilobytes) {
  // Long sentences: the fourth is cut to what still fits, the fifth adds nothing.
  FixedTrap trap;
  // Three sentences take 7500 characters, which leaves less than 700 of the 8192 bytes for the
  // fourth and its framing.
  for (int i = 0; i < 5; ++i) trap.InsertOneSentence(std::string(2500, 'a' + i).c_str());
  EXPECT_EQ(trap.SentenceCount(), 4);
  EXPECT_LE(trap.EncodedSize(), 8192u);
  // The lower bound shows that the fourth sentence fills the room left and is not cut shorter than
  // it must be.
  EXPECT_GT(trap.EncodedSize(), 8100u);
  EXPECT_EQ(trap.Sentence(3)[0], 'd');
  EXPECT_EQ(Encoded(trap).size(), trap.EncodedSize());
  // Many short lines near the cap cost more than their characters.
  FixedTrap lines;
  lines.InsertOneSentence(std::string(2500, 'x').c_str());
  lines.InsertOneSentence(std::string(2500, 'y').c_str());
  lines.InsertOneSentence(std::string(2500, 'z').c_str());
  std::string many;
  // Each line becomes a binding with its own tags, lengths and name: in the sixty-byte example the
  // two characters of "hi" take 17 bytes. A limit that counted only characters would let the
  // message grow past 8192.
  for (int i = 0; i < 400; ++i) many += "ab\n";
  lines.InsertOneSentence(many.c_str());
  EXPECT_LE(lines.EncodedSize(), 8192u);
  EXPECT_LE(lines.SentenceCount(), 50);
}

TEST(SNMPTrapImpl, CommunityRules) {
  FixedTrap empty(1, nullptr);
  EXPECT_STREQ(empty.Community(), "");
  empty.InsertOneSentence("hi");
  std::vector<uint8_t> bytes = Encoded(empty);
  // The message is short enough for a one-byte length, so the version starts at offset 2. The
  // community follows it as an empty string, 04 00, and is not left out.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 2, bytes.begin() + 7),
            (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x04, 0x00}));
  FixedTrap longest(1, std::string(299, 'c').c_str());
  EXPECT_EQ(std::string(longest.Community()), std::string(299, 'c'));
  // Without SetConfig the community is "public"; a null one passed to SetConfig gives an empty
  // string instead.
  CSNMPTrapImpl fresh;
  EXPECT_STREQ(fresh.Community(), "public");
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class SNMPTrapSend : public ::testing::Test {
 protected:
  orvtest::UdpReceiver m_receiver;
  // Takes its port from the receiver, so it must be declared after it: members are built in the
  // order of their declaration.
  orvtest::TrapPortOverride m_port{m_receiver.Port()};
};

TEST_F(SNMPTrapSend, SendsTheEncodedBytesAndEmptiesTheBuffer) {
  CSNMPTrapImpl trap;
  trap.SetConfig(7, "ops");
  trap.InsertOneSentence("disk full\nfan stopped");
  // Encoded before the send, because a successful send empties the trap.
  std::vector<uint8_t> expected = Encoded(trap);
  ASSERT_EQ(trap.SendTrap("127.0.0.1"), 0);
  std::vector<uint8_t> wire = Bytes(m_receiver.Receive());
  // The agent address is filled in at the first send; everything else is as encoded.
  ASSERT_EQ(wire.size(), expected.size());
  // Offset of the agent address field: a tag and a length, then the four address bytes that the
  // loop below leaves out of the comparison.
  long agent = Find(expected, {0x40, 0x04});
  ASSERT_GT(agent, 0);
  for (size_t i = 0; i < wire.size(); ++i) {
    bool inAgent = i >= static_cast<size_t>(agent) + 2 && i < static_cast<size_t>(agent) + 6;
    if (!inAgent) {
      EXPECT_EQ(wire[i], expected[i]) << i;
    }
  }
  EXPECT_EQ(trap.SentenceCount(), 0);
  // With the buffer emptied a second send has nothing to carry; it fails and no datagram leaves.
  EXPECT_EQ(trap.SendTrap("127.0.0.1"), ORV_SNMP_MISSING_ARGUMENT);
  EXPECT_TRUE(m_receiver.Receive(200).empty());
}

// A text over what one trap carries is refused whole, never sent cut; what does fit still
// goes, and a refused trap leaves the next one clean after ResetBuffer.
TEST_F(SNMPTrapSend, TextOverWhatOneTrapCarriesIsRefused) {
  std::string sixtyLines;
  for (int i = 0; i < 60; ++i) sixtyLines += "line " + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    int code;
  };
  const Case cases[] = {
      {"2500 characters", {std::string(2500, 'a')}, ORV_OK},
      {"2501 characters", {std::string(2501, 'a')}, ORV_SNMP_TEXT_TOO_LONG},
      {"50 lines", {sixtyLines.substr(0, sixtyLines.find("line 50"))}, ORV_OK},
      {"60 lines", {sixtyLines}, ORV_SNMP_TEXT_TOO_LONG},
      {"three of 2500", {std::string(2500, 'a'), std::string(2500, 'b'), std::string(2500, 'c')}, ORV_OK},
      {"four of 2500", {std::string(2500, 'a'), std::string(2500, 'b'), std::string(2500, 'c'), std::string(2500, 'd')},
       ORV_SNMP_TEXT_TOO_LONG},
  };
  for (const Case& c : cases) {
    CSNMPTrapImpl trap;
    for (const std::string& t : c.texts) trap.InsertOneSentence(t.c_str());
    EXPECT_EQ(trap.SendTrap("127.0.0.1"), c.code) << c.name;
    EXPECT_EQ(m_receiver.Receive(c.code == ORV_OK ? 2000 : 100).empty(), c.code != ORV_OK) << c.name;
    if (c.code == ORV_OK) continue;
    trap.ResetBuffer();
    trap.InsertOneSentence("fits");
    EXPECT_EQ(trap.SendTrap("127.0.0.1"), ORV_OK) << c.name;
    EXPECT_FALSE(m_receiver.Receive(2000).empty()) << c.name;
  }
}

TEST_F(SNMPTrapSend, TheAgentAddressIsTheLocalHostsFirstIpv4Address) {
  unsigned char local[4] = {0, 0, 0, 0};
  if (!ResolveLocalHost(nullptr, nullptr, local) || local[0] == 0) GTEST_SKIP() << "no IPv4 address for this host";
  for (int trapNumber = 1; trapNumber <= 2; ++trapNumber) {  // looked up, then from the cache
    // A new object for each pass, so the second one cannot rely on an address kept in the first.
    CSNMPTrapImpl trap;
    trap.SetConfig(static_cast<unsigned long>(trapNumber), "public");
    trap.InsertOneSentence("agent");
    ASSERT_EQ(trap.SendTrap("127.0.0.1"), 0);
    std::vector<uint8_t> wire = Bytes(m_receiver.Receive());
    long agent = Find(wire, {0x40, 0x04});
    ASSERT_GT(agent, 0);
    EXPECT_EQ(std::vector<uint8_t>(wire.begin() + agent + 2, wire.begin() + agent + 6),
              std::vector<uint8_t>(local, local + 4));
  }
}

TEST_F(SNMPTrapSend, ArgumentAndAddressFailures) {
  CSNMPTrapImpl trap;
  EXPECT_EQ(trap.SendTrap("127.0.0.1"), ORV_SNMP_MISSING_ARGUMENT);  // no sentence
  trap.InsertOneSentence("x");
  EXPECT_EQ(trap.SendTrap(nullptr), ORV_SNMP_MISSING_ARGUMENT);
  EXPECT_EQ(trap.SendTrap(""), ORV_SNMP_MISSING_ARGUMENT);
  // Failures to resolve come back as the socket code added to the base of the SNMP family.
  EXPECT_EQ(trap.SendTrap("no-such-host.invalid"), ORVNOTIFY_FAMILY_SNMP + ORV_SOCK_UNRESOLVED);
  // The loopback broadcast address: the system refuses the datagram (no SO_BROADCAST).
  EXPECT_EQ(trap.SendTrap("127.255.255.255"), ORV_SNMP_SEND_FAILED);
  EXPECT_EQ(trap.SentenceCount(), 1);  // kept after a failed send
  // The same object recovers: the sentence kept through the failures goes out now, without being
  // inserted again.
  EXPECT_EQ(trap.SendTrap("127.0.0.1"), 0);
  EXPECT_FALSE(m_receiver.Receive().empty());
}

// A port variable that is not a port fails the send instead of going to 162.
TEST_F(SNMPTrapSend, ABadPortVariableFailsTheSend) {
  // Trailing letters, a sign and a leading blank are refused as well as numbers; 0 and 65536 lie
  // just outside the range of 1 to 65535.
  for (const char* bad : {"16x", "0", "65536", "-5", " 162"}) {
    ::setenv("ORVNOTIFY_SNMP_TRAP_PORT", bad, 1);
    CSNMPTrapImpl trap;
    trap.InsertOneSentence("x");
    EXPECT_EQ(trap.SendTrap("127.0.0.1"), ORV_SNMP_INIT_FAILED) << bad;
    EXPECT_NE(SendSNMPTrapEx("127.0.0.1", 1, "public", "x"), ORV_OK) << bad;  // its entities cannot be made
  }
  ::setenv("ORVNOTIFY_SNMP_TRAP_PORT", std::to_string(m_receiver.Port()).c_str(), 1);
  EXPECT_TRUE(m_receiver.Receive(200).empty());
}

// A community past the 299-byte cap is refused, not cut (a cut community is another
// credential); the object and the C export alike.
TEST_F(SNMPTrapSend, CommunityLongerThanTheCapIsRefused) {
  CSNMPTrapImpl trap;
  trap.SetConfig(1, std::string(300, 'c').c_str());
  trap.InsertOneSentence("x");
  EXPECT_EQ(trap.SendTrap("127.0.0.1"), ORV_SNMP_MISSING_ARGUMENT);
  EXPECT_EQ(SendSNMPTrap("127.0.0.1", 1, std::string(1000, 'c').c_str(), "x", nullptr), ORV_SNMP_MISSING_ARGUMENT);
  EXPECT_TRUE(m_receiver.Receive(200).empty());
  // The sentence outlived the refusal, so a community of 299 bytes, the longest allowed, is all
  // the same object needs to send.
  trap.SetConfig(1, std::string(299, 'c').c_str());
  EXPECT_EQ(trap.SendTrap("127.0.0.1"), 0);
  EXPECT_FALSE(m_receiver.Receive().empty());
}

TEST_F(SNMPTrapSend, LaterSendToAnotherAddressGoesThere) {
  // Both receivers share one port number, since the override holds for each destination; only the
  // address tells them apart. A socket still tied to the first address would show up at the wrong
  // receiver.
  orvtest::UdpReceiver second("127.0.0.2", m_receiver.Port());
  CSNMPTrapImpl trap;
  trap.InsertOneSentence("first");
  ASSERT_EQ(trap.SendTrap("127.0.0.1"), 0);
  EXPECT_FALSE(m_receiver.Receive().empty());
  trap.InsertOneSentence("second");
  ASSERT_EQ(trap.SendTrap("127.0.0.2"), 0);
  EXPECT_FALSE(second.Receive().empty());
  EXPECT_TRUE(m_receiver.Receive(200).empty());
}

// The trap's socket is connected to its destination, so the refusal (ICMP port
// unreachable) of a receiver that is not there shows at the next send: that send still
// goes, every trap reports success as a datagram sent, and a receiver that comes up later
// gets the next one over the same socket.
TEST(SNMPTrapSendToNobody, RefusalsOfAnEarlierTrapFailNoLaterOne) {
  uint16_t port = 0;
  {
    orvtest::UdpReceiver probe;  // a free port, closed again: nobody listens there
    port = probe.Port();
  }
  orvtest::TrapPortOverride override(port);
  CSNMPTrapImpl trap;
  for (int i = 0; i < 4; ++i) {
    trap.InsertOneSentence("nobody there");
    EXPECT_EQ(trap.SendTrap("127.0.0.1"), 0) << i;
  }
  orvtest::UdpReceiver late("127.0.0.1", port);
  trap.InsertOneSentence("now listening");
  ASSERT_EQ(trap.SendTrap("127.0.0.1"), 0);
  EXPECT_NE(late.Receive().find("now listening"), std::string::npos);
}

TEST_F(SNMPTrapSend, CInterface) {
  EXPECT_EQ(QuitSNMPNotify(), 1);
  // A null pointer ends the list of sentences, and the cast gives it the type const char*. Here it
  // comes first, so there is no sentence at all and the call fails.
  EXPECT_EQ(SendSNMPTrap("127.0.0.1", 3, "public", static_cast<const char*>(nullptr)),
            ORV_SNMP_MISSING_ARGUMENT);
  EXPECT_EQ(SendSNMPTrap(nullptr, 3, "public", "x", static_cast<const char*>(nullptr)),
            ORV_SNMP_MISSING_ARGUMENT);
  EXPECT_EQ(SendSNMPTrap("127.0.0.1", 3, nullptr, "x", static_cast<const char*>(nullptr)),
            ORV_SNMP_MISSING_ARGUMENT);
  EXPECT_TRUE(m_receiver.Receive(200).empty());
  EXPECT_EQ(SendSNMPTrap("127.0.0.1", 3, "public", "a", "b\nc", static_cast<const char*>(nullptr)), 0);
  std::vector<uint8_t> wire = Bytes(m_receiver.Receive());
  EXPECT_NE(Find(wire, {0x04, 0x01, 'a'}), -1);
  // The length 1 before the "c" proves that "b\nc" was split; unsplit it would stand there with
  // length 3.
  EXPECT_NE(Find(wire, {0x04, 0x01, 'c'}), -1);
  CSNMPTrap handle;
  EXPECT_EQ(handle.SendTrap("127.0.0.1", 9, "public", "via the class"), 0);
  // Specific number 9, followed at once by the tag of the time stamp.
  EXPECT_NE(Find(Bytes(m_receiver.Receive()), {0x02, 0x01, 0x09, 0x43}), -1);
}

TEST_F(SNMPTrapSend, TraceNamesTheCallButNotTheCommunity) {
  orvtest::TempDir dir;
  SetDebugOption(dir.File("trace.log").c_str(), 3);
  EXPECT_EQ(SendSNMPTrap("127.0.0.1", 0x2A, "s3cret", "x", static_cast<const char*>(nullptr)), 0);
  // Tracing is switched off before the file is read, and so that later tests do not write to it.
  SetDebugOption(nullptr, 0);
  std::string trace = orvtest::ReadFile(dir.File("trace.log"));
  EXPECT_NE(trace.find("ORVNotify(SendSNMPTrap):IP=127.0.0.1,Community=(hidden), TrapType=2AH\n"),
            std::string::npos)
      << trace;
  // Searches the whole trace, not just the line above, so the community must not turn up anywhere
  // in it.
  EXPECT_EQ(trace.find("s3cret"), std::string::npos);
  EXPECT_FALSE(m_receiver.Receive().empty());
}

}  // namespace
