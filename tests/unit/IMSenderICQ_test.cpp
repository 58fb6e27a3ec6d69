// The OSCAR client against the scripted network: the frames of an ICQ and an AIM login
// and message byte for byte, refusals, the contact list, the text rules, the reuse of a
// login, and every way a server can fail or lie.
#include "source/notify/im/oscar/IMSenderICQ.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "orvnotify/orvnotify.hpp"
#include "source/notify/im/BlockedAccounts.hpp"
#include "source/util/text/CharsetConverter.hpp"
#include "support/IMPeek.hpp"
#include "support/TraceCapture.hpp"
#include "tools/peers/OscarNetwork.hpp"

namespace {

using orvtest::IMPeek;
using orvtest::InstantPauses;
using orvtest::OscarNetwork;
using Net = OscarNetwork;

class OscarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstantPauses::Install();
    im::ClearBlockedAccounts();
    net.SetBuddies({"87654321", "bob", "John Doe", "123456"});
  }
  void TearDown() override {
    InstantPauses::Uninstall();
    im::ClearBlockedAccounts();
  }
  // One C-export call to the scripted network.
  int Send(IM_TYPE type, const char* to, const char* text = "hello", int charset = MUL_US_ASCII,
           const char* account = "12345678", int timeout = 2) {
    return SendInstantMessageEx(type, account, "secret", to, text, PROXY_NONE, nullptr, 0, nullptr, nullptr,
                                charset, 0, timeout, "127.0.0.1", net.LoginPort());
  }
  CIMChannel* Open(IM_TYPE type, const char* to, int timeout = 2) {
    CIMChannel* c = CORVNotify::EstabChannelIM(type, "12345678", "secret", to, "127.0.0.1", net.LoginPort());
    if (c) c->SetTimeout(timeout);
    return c;
  }
  static void Close(CIMChannel* c, IM_TYPE type) {
    c->Release();
    CORVNotify::ResetChannelIM(type);
  }
  OscarNetwork net;
};

// The frame without its sequence number, and the sequence numbers counting up by one.
void ExpectFrames(const std::vector<std::string>& got, const std::vector<std::string>& hex) {
  // A fatal assertion leaves only this helper, not the calling test. Here it keeps the loop from
  // indexing past the end of the expected list.
  ASSERT_EQ(got.size(), hex.size());
  for (size_t i = 0; i < got.size(); ++i) {
    std::string masked = got[i];
    ASSERT_GE(masked.size(), 6u);
    // Bytes 2 and 3 hold the sequence number, which the expected frames write as 0000. It is
    // cleared here and checked on its own below.
    masked[2] = masked[3] = '\0';
    EXPECT_EQ(Net::ToHex(masked), Net::ToHex(Net::Hex(hex[i]))) << "frame " << i;
    if (i > 0) {
      auto seq = [](const std::string& f) {
        return static_cast<uint16_t>(static_cast<unsigned char>(f[2]) << 8 | static_cast<unsigned char>(f[3]));
      };
      // The cast makes the count wrap in 16 bits, so 0000 is accepted as the successor of FFFF.
      // The first frame has no predecessor and may start anywhere.
      EXPECT_EQ(seq(got[i]), static_cast<uint16_t>(seq(got[i - 1]) + 1)) << "frame " << i;
    }
  }
}

// The BOS frames of a sign-on, a contact-list request and one ICBM of "hello" to
// 87654321 whose cookie starts with the given 6 bytes (hex).
std::vector<std::string> BosFrames(const std::string& cookie) {
  // The lengths are fixed in the text, so they hold for this message only. The ICBM's 003B is 59
  // bytes: 10 of SNAC header, 8 of cookie, 2 of channel, 1 + 8 for the name, 4 + 18 for the text
  // TLV and two empty TLVs of 4. Inside the text TLV, 0009 counts 4 bytes of character set and the
  // 5 of "hello". Another text or destination would need all of these worked out again.
  return {
      "2A 01 0000 0019 00000001 0006 0011" + Net::ToHex(Net::kCookie),
      "2A 02 0000 001A 0001 0017 0000 00000002 0004 0001 0003 0001 0002 0001 0001 0003",
      "2A 02 0000 000A 0001 0006 0000 00000002",
      "2A 02 0000 0014 0001 0008 0000 00000002 0001 0002 0003 0004 0005",
      "2A 02 0000 001E 0002 0004 0000 00000002 0005 0010 09461345 4C7F11D1 82224445 53540000",
      "2A 02 0000 000E 0004 0004 0000 00000002 00000004",
      "2A 02 0000 0012 0001 0002 0000 00000002 0004 0001 0110 0629",
      "2A 02 0000 000A 0013 0004 0000 00000002",
      "2A 02 0000 003B 0004 0006 0000 00010006" + cookie +
          "0000 0001 08 3837363534333231 0002 0012 0501 0001 01 0101 0009 0000 FFFF 68656C6C6F 0003 0000 0006 0000",
      "2A 04 0000 0000",
  };
}

// The ICBM cookie's first 6 bytes as sent (hex): draws of the shared random generator,
// whose place in its sequence depends on what the process drew before.
std::string CookieSent(const std::vector<std::string>& bos) {
  constexpr size_t kIcbm = 8, kCookieAt = 16, kDrawn = 6;
  if (bos.size() <= kIcbm || bos[kIcbm].size() < kCookieAt + kDrawn) return "";
  return Net::ToHex(bos[kIcbm].substr(kCookieAt, kDrawn));
}

TEST_F(OscarTest, IcqFramesAreByteExact) {
  ASSERT_EQ(Send(IM_ICQ, "87654321"), 0);
  ASSERT_TRUE(net.WaitReceived(Net::kBos, 10));
  ExpectFrames(net.Received(Net::kLogin),
               {"2A 01 0000 0083 00000001 0001 0008 3132333435363738 0002 0006 8043E2B65CF2"
                "0003 0033 49435120496E632E202D2050726F64756374206F66204943512028544D292032303033612E352E34352E312E"
                "333737372E3835"
                "0016 0002 010A 0017 0002 0005 0018 0002 002D 0019 0002 0001 001A 0002 0EC1 0014 0004 00000055"
                "000E 0002 7573 000F 0002 656E",
                "2A 04 0000 0000"});
  ExpectFrames(net.Received(Net::kBos), BosFrames(CookieSent(net.Received(Net::kBos))));
}

TEST_F(OscarTest, AimFramesAreByteExact) {
  ASSERT_EQ(Send(IM_AIM, "87654321"), 0);
  ASSERT_TRUE(net.WaitReceived(Net::kBos, 10));
  // The password digest, from OpenSSL.
  std::string input = std::string(Net::kKey) + "secret" + "AOL Instant Messenger (SM)";
  unsigned char digest[16];
  ASSERT_EQ(EVP_Digest(input.data(), input.size(), digest, nullptr, EVP_md5(), nullptr), 1);
  std::string ident =
      "0003 0032 414F4C20496E7374616E74204D657373656E6765722028534D292C2076657273696F6E20352E312E333033362F57494E3332"
      "0016 0002 0109 0017 0002 0005 0018 0002 0001 0019 0002 0000 001A 0002 0BDC 0014 0004 000000D2"
      "000E 0002 7573 000F 0002 656E";
  ExpectFrames(net.Received(Net::kLogin),
               {"2A 01 0000 0004 00000001", "2A 02 0000 0016 0017 0006 0000 00000002 0001 0008 3132333435363738",
                "2A 02 0000 0097 0017 0002 0000 00000002 0001 0008 3132333435363738 0025 0010" +
                    Net::ToHex(std::string(reinterpret_cast<char*>(digest), 16)) + ident + "004A 0001 01",
                "2A 04 0000 0000"});
  ExpectFrames(net.Received(Net::kBos), BosFrames(CookieSent(net.Received(Net::kBos))));
}

// A refusal of the login server, as the C exports see it.
TEST_F(OscarTest, RefusedLogins) {
  net.Override(Net::kLogin, 2, Net::Raw(Net::Frame(2, 9, Net::Snac(0x17, 0x03))));
  EXPECT_EQ(Send(IM_AIM, "bob"), ORV_IM_REFUSED) << "key answer (17,03)";

  OscarNetwork busy;
  busy.SetLoginError(0x18);
  auto send = [&] {
    return SendInstantMessageEx(IM_ICQ, "12345678", "secret", "bob", "hi", PROXY_NONE, nullptr, 0, nullptr,
                                nullptr, 0, 0, 2, "127.0.0.1", busy.LoginPort());
  };
  EXPECT_EQ(send(), ORV_IM_REFUSED);
  EXPECT_EQ(busy.Connections(Net::kLogin), 1);
  EXPECT_EQ(send(), ORV_IM_BLOCKED) << "held back";
  EXPECT_EQ(busy.Connections(Net::kLogin), 1) << "without a connection";
  EXPECT_GT(im::BlockedForMs(IM_ICQ, "12345678"), im::kBlockMs - 5000) << "for half an hour";
  EXPECT_EQ(send(), ORV_IM_BLOCKED);
  im::ClearBlockedAccounts();  // the half hour over
  EXPECT_EQ(send(), ORV_IM_REFUSED) << "tried again once the hold ended";
  EXPECT_EQ(busy.Connections(Net::kLogin), 2);
  EXPECT_EQ(busy.Received(Net::kBos).size(), 0u);

  im::ClearBlockedAccounts();
  OscarNetwork other;
  other.SetLoginError(0x05);
  EXPECT_EQ(SendInstantMessageEx(IM_ICQ, "12345678", "secret", "bob", "hi", PROXY_NONE, nullptr, 0, nullptr,
                                 nullptr, 0, 0, 2, "127.0.0.1", other.LoginPort()),
            ORV_IM_REFUSED);
  EXPECT_FALSE(im::IsAccountBlocked(IM_ICQ, "12345678")) << "another error holds nothing back";
}

TEST_F(OscarTest, DestinationsMustBeBuddies) {
  struct Case {
    const char* to;
    // "johndoe" and "BOB" must match "John Doe" and "bob", so case and spaces do not count. "12"
    // must fail although "123456" begins with it, so a prefix is not enough.
    int expect;
  } cases[] = {{"stranger", ORV_IM_NOT_REACHED}, {"12", ORV_IM_NOT_REACHED}, {"johndoe", 0}, {"BOB", 0}};
  for (const Case& c : cases) {
    size_t before = net.Received(Net::kBos).size();
    EXPECT_EQ(Send(IM_ICQ, c.to), c.expect) << c.to;
    // Nine frames suffice for both outcomes. The contact-list request is the eighth frame of a
    // session; a destination that is refused gets no ICBM, only the sign-off, while a delivered
    // message makes ten.
    ASSERT_TRUE(net.WaitReceived(Net::kBos, before + 9));
    int requests = 0;
    auto bos = net.Received(Net::kBos);
    // Only frames recorded since this case began are counted. A sign-off is exactly six bytes
    // long, for which substr(6, 4) gives an empty string and does not throw.
    for (size_t i = before; i < bos.size(); ++i)
      if (bos[i].substr(6, 4) == Net::Hex("0013 0004")) ++requests;
    EXPECT_EQ(requests, 1) << c.to;
  }
}

// The character set and text of the last message.
std::pair<int, std::string> LastText(const OscarNetwork& net) {
  auto messages = net.Messages();
  // The -1 matches no character set the tests expect, so a missing message fails the comparison
  // and is not taken for an empty text.
  if (messages.empty()) return {-1, ""};
  return {messages.back().charset, messages.back().text};
}

TEST_F(OscarTest, MessageTextRules) {
  CIMChannel* channel = Open(IM_ICQ, "bob");
  ASSERT_NE(channel, nullptr);
  CIMSender* sender = IMPeek::Impl(channel)->sender();

  // Two messages: each waits until 3 s after the one before (the sign-on counts).
  EXPECT_NE(channel->SendIM("one", 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_NE(channel->SendIM("two", 0, MUL_US_ASCII, nullptr), 0);
  ASSERT_EQ(InstantPauses::sleeps.size(), 2u);
  for (int64_t pause : InstantPauses::sleeps) {
    EXPECT_LE(pause, 3000);  // the rest of the 3 s since the send before
    EXPECT_GT(pause, 2500);
  }

  std::string long450(450, 'x');
  EXPECT_NE(channel->SendIM(long450.c_str(), 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_EQ(sender->getResult(), ORV_IM_MESSAGE_CUT);
  EXPECT_EQ(channel->RecvResponse(), 0);
  EXPECT_EQ(LastText(net), std::make_pair(0, std::string(400, 'x')));

  std::string midCharacter = std::string(399, 'y') + "\xC3\xA9";  // 401 bytes, "é" across the cut
  EXPECT_NE(channel->SendIM(midCharacter.c_str(), 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_EQ(LastText(net), std::make_pair(0, std::string(399, 'y')));
  EXPECT_EQ(sender->getResult(), ORV_IM_MESSAGE_CUT);
  Close(channel, IM_ICQ);
}

TEST_F(OscarTest, CodePages) {
  int error = 0;
  // The expected bytes below need a working converter, so without ICU the test is skipped and does
  // not fail.
  if (CCharsetConverter::GetInstance(&error) == nullptr) GTEST_SKIP() << "ICU is not available";
  struct Case {
    int mulType;
    const char* utf8;
    std::string expect;
  } cases[] = {
      {MUL_GBK, "\xE4\xB8\xAD\xE6\x96\x87", Net::Hex("D6D0 CEC4")},           // 中文
      {MUL_BIG5, "\xE4\xB8\xAD\xE6\x96\x87", Net::Hex("A4A4 A4E5")},          // 中文
      {MUL_SHIFT_JIS, "\xE6\x97\xA5\xE6\x9C\xAC", Net::Hex("93FA 967B")},     // 日本
      {MUL_KOREAN, "\xED\x95\x9C\xEA\xB8\x80", Net::Hex("C7D1 B1DB")},        // 한글
  };
  // A text converted to one of these code pages goes out with character set 3, and each character
  // here shrinks from three UTF-8 bytes to two.
  for (const Case& c : cases) {
    ASSERT_EQ(Send(IM_ICQ, "bob", c.utf8, c.mulType), 0) << c.mulType;
    EXPECT_EQ(LastText(net), std::make_pair(3, c.expect)) << c.mulType;
  }
  // 399 ASCII bytes and a double-byte character: the cut keeps the character whole.
  std::string text = std::string(399, 'a') + "\xE4\xB8\xAD";
  // The limit applies to the converted text: 399 + 2 bytes in GBK make 401, one too many, so the
  // whole last character goes. The C export returns 0 even though the text was cut.
  ASSERT_EQ(Send(IM_ICQ, "bob", text.c_str(), MUL_GBK), 0);
  EXPECT_EQ(LastText(net), std::make_pair(3, std::string(399, 'a')));

  // Without ICU the UTF-8 bytes go with character set 0.
  DestroyCharsetConverter();
  setenv("ORVNOTIFY_ICU_LIBRARY", "libicuuc-missing.so", 1);
  EXPECT_EQ(Send(IM_ICQ, "bob", "\xE4\xB8\xAD", MUL_GBK), 0);
  EXPECT_EQ(LastText(net), std::make_pair(0, std::string("\xE4\xB8\xAD")));
  DestroyCharsetConverter();
  // The variable is removed before the converter is created again; the other order would leave the
  // tests that follow without ICU.
  unsetenv("ORVNOTIFY_ICU_LIBRARY");
  CreateCharsetConverter();
}

TEST_F(OscarTest, LoginReuseAndLostConnections) {
  CIMChannel* channel = Open(IM_ICQ, "bob");
  ASSERT_NE(channel, nullptr);
  EXPECT_NE(channel->SendIM("one", 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_NE(channel->SendIM("two", 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_EQ(net.Connections(Net::kLogin), 1) << "the second SendIM reuses the login";

  // The channel still believes it is signed on. The next SendIM has to notice the closed
  // connection, log in again and deliver, without the caller seeing a failure.
  net.DropConnections(Net::kBos);
  EXPECT_NE(channel->SendIM("three", 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_EQ(channel->RecvResponse(), 0);
  EXPECT_EQ(net.Connections(Net::kLogin), 2) << "a closed BOS connection means a new login";
  Close(channel, IM_ICQ);

  // A sign-off that arrives after an answered ICBM: the next SendIM logs in anew.
  OscarNetwork later;
  later.SetBuddies({"bob"});
  // Step 9 answers the ICBM, the ninth client frame. Both frames are sent together: the
  // acknowledgement (04,0C) completes the first message, and the sign-off behind it stays unread
  // until the next SendIM.
  later.Override(Net::kBos, 9,
                 Net::Raw(Net::Frame(2, 1, Net::Snac(0x04, 0x0C, std::string(10, 'c'))) + Net::Frame(4, 2, "")));
  CIMChannel* again = CORVNotify::EstabChannelIM(IM_ICQ, "12345678", "secret", "bob", "127.0.0.1", later.LoginPort());
  ASSERT_NE(again, nullptr);
  again->SetTimeout(2);
  EXPECT_NE(again->SendIM("one", 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_EQ(again->RecvResponse(), 0);
  EXPECT_NE(again->SendIM("two", 0, MUL_US_ASCII, nullptr), 0);
  EXPECT_EQ(later.Connections(Net::kLogin), 2) << "the pending sign-off was seen";
  // Both texts arrived, so the second was sent on the new connection and not into the one being
  // closed.
  EXPECT_EQ(later.Messages().size(), 2u);
  Close(again, IM_ICQ);

  // A sign-off answering the ICBM: the message is lost.
  OscarNetwork bye;
  bye.SetBuddies({"bob"});
  bye.Override(Net::kBos, 9, Net::Raw(Net::Frame(4, 1, "")));
  EXPECT_EQ(SendInstantMessageEx(IM_ICQ, "12345678", "secret", "bob", "hi", PROXY_NONE, nullptr, 0, nullptr,
                                 nullptr, 0, 0, 2, "127.0.0.1", bye.LoginPort()),
            ORV_IM_IO_FAILED);
  OscarNetwork error;
  error.SetBuddies({"bob"});
  // An error SNAC (04,01) in reply to the ICBM gives the same code as a sign-off, so callers
  // cannot tell the two apart.
  error.Override(Net::kBos, 9, Net::Raw(Net::Frame(2, 1, Net::Snac(0x04, 0x01, Net::Hex("0004")))));
  EXPECT_EQ(SendInstantMessageEx(IM_ICQ, "12345678", "secret", "bob", "hi", PROXY_NONE, nullptr, 0, nullptr,
                                 nullptr, 0, 0, 2, "127.0.0.1", error.LoginPort()),
            ORV_IM_IO_FAILED);
}

// Each step of a login on either server, silenced (a time-out), closed or answered wrongly.
TEST_F(OscarTest, EveryStepFailsWithItsCode) {
  const std::string hello = Net::Frame(1, 1, Net::Hex("00000001"));
  struct Case {
    const char* what;
    Net::Server server;
    int step;
    Net::Action action;
    int expect;
  } cases[] = {
      {"closed before the hello", Net::kLogin, 0, Net::Close(), ORV_IM_NO_SERVER},
      {"silent before the hello", Net::kLogin, 0, Net::Silence(), ORV_IM_TIMEOUT},
      {"another first frame", Net::kLogin, 0, Net::Raw(Net::Frame(2, 1, Net::Snac(1, 3))), ORV_IM_UNEXPECTED},
      {"a hello of 8 bytes", Net::kLogin, 0, Net::Raw(Net::Frame(1, 1, Net::Hex("00000001 00000000"))),
       ORV_IM_UNEXPECTED},
      {"no answer to the credentials", Net::kLogin, 1, Net::Silence(), ORV_IM_TIMEOUT},
      {"an answer with neither BOS nor error", Net::kLogin, 1, Net::Raw(Net::Frame(4, 1, Net::Tlv(1, "12345678"))),
       ORV_IM_UNEXPECTED},
      {"closed after the credentials", Net::kLogin, 1, Net::Close(), ORV_IM_IO_FAILED},
      {"no BOS hello", Net::kBos, 0, Net::Raw(Net::Frame(2, 1, Net::Snac(1, 3))), ORV_IM_NO_SERVER},
      {"BOS closed before the hello", Net::kBos, 0, Net::Close(), ORV_IM_NO_SERVER},
      {"BOS silent before the hello", Net::kBos, 0, Net::Silence(), ORV_IM_TIMEOUT},
      {"no answer to the cookie", Net::kBos, 1, Net::Silence(), ORV_IM_TIMEOUT},
      {"sign-off for the cookie", Net::kBos, 1, Net::Raw(Net::Frame(4, 1, "")), ORV_IM_IO_FAILED},
      {"no answer to the versions", Net::kBos, 2, Net::Silence(), ORV_IM_TIMEOUT},
      {"closed at the rates", Net::kBos, 3, Net::Close(), ORV_IM_IO_FAILED},
      {"sign-off for the ICBM parameters", Net::kBos, 6, Net::Raw(Net::Frame(4, 1, "")), ORV_IM_IO_FAILED},
      {"no contact list", Net::kBos, 8, Net::Silence(), ORV_IM_TIMEOUT},
      {"no answer to the ICBM", Net::kBos, 9, Net::Silence(), 0},
      {"another answer to the ICBM", Net::kBos, 9, Net::Raw(Net::Frame(2, 1, Net::Snac(1, 0x0F))), 0},
      {"closed after the ICBM", Net::kBos, 9, Net::Close(), ORV_IM_IO_FAILED},
  };
  for (const Case& c : cases) {
    OscarNetwork n;
    n.SetBuddies({"bob"});
    n.Override(c.server, c.step, c.action);
    EXPECT_EQ(SendInstantMessageEx(IM_ICQ, "12345678", "secret", "bob", "hi", PROXY_NONE, nullptr, 0, nullptr,
                                   nullptr, 0, 0, 1, "127.0.0.1", n.LoginPort()),
              c.expect)
        << c.what;
  }
}

// Frames whose lengths claim more than they hold, at every read: refused, never read past.
TEST_F(OscarTest, LyingFramesAreRefused) {
  auto answer = [](const std::string& tlvs) { return Net::Frame(4, 1, tlvs); };
  const std::string account = Net::Tlv(1, "12345678");
  struct Case {
    const char* what;
    IM_TYPE type;
    Net::Server server;
    int step;
    std::string bytes;
  } cases[] = {
      {"start byte not 0x2A", IM_ICQ, Net::kLogin, 0, Net::Hex("2B 01 0001 0004 00000001")},
      {"hello longer than sent", IM_ICQ, Net::kLogin, 0, Net::Hex("2A 01 0001 0010 00000001")},
      {"answer TLV longer than the frame", IM_ICQ, Net::kLogin, 1, answer(account + Net::Hex("0005 0040 3132"))},
      {"first TLV longer than the frame", IM_ICQ, Net::kLogin, 1, answer(Net::Hex("0001 00FF 31"))},
      {"BOS address without cookie", IM_ICQ, Net::kLogin, 1, answer(account + Net::Tlv(5, "127.0.0.1:1"))},
      {"cookie longer than the frame", IM_ICQ, Net::kLogin, 1,
       answer(account + Net::Tlv(5, "127.0.0.1:1") + Net::Hex("0006 0100 41"))},
      {"error code of one byte", IM_ICQ, Net::kLogin, 1, answer(account + Net::Hex("0008 0001 18"))},
      {"BOS port not a number", IM_ICQ, Net::kLogin, 1,
       answer(account + Net::Tlv(5, "127.0.0.1:x") + Net::Tlv(6, "c"))},
      {"key longer than the frame", IM_AIM, Net::kLogin, 2,
       Net::Frame(2, 1, Net::Snac(0x17, 0x07, Net::Hex("0020 414243")))},
      {"key answer of another kind", IM_AIM, Net::kLogin, 2, Net::Frame(2, 1, Net::Snac(0x17, 0x01, Net::Hex("0000")))},
      {"key answer cut before its length", IM_AIM, Net::kLogin, 2, Net::Frame(2, 1, Net::Snac(0x17, 0x07))},
      {"start byte not 0x2A at the BOS", IM_ICQ, Net::kBos, 1, Net::Hex("00 02 0001 0000")},
      {"contact count beyond the items", IM_ICQ, Net::kBos, 8,
       Net::Frame(2, 1, Net::Snac(0x13, 0x06, Net::Hex("00 0005 0003 626F62 0001 0001 0000 0000")))},
      {"contact name longer than the frame", IM_ICQ, Net::kBos, 8,
       Net::Frame(2, 1, Net::Snac(0x13, 0x06, Net::Hex("00 0001 0040 626F62")))},
      {"contact data longer than the frame", IM_ICQ, Net::kBos, 8,
       Net::Frame(2, 1, Net::Snac(0x13, 0x06, Net::Hex("00 0001 0003 626F62 0001 0001 0000 0010 00")))},
  };
  for (const Case& c : cases) {
    OscarNetwork n;
    n.SetBuddies({"bob"});
    n.Override(c.server, c.step, Net::Raw(c.bytes));
    EXPECT_EQ(SendInstantMessageEx(c.type, "12345678", "secret", "bob", "hi", PROXY_NONE, nullptr, 0, nullptr,
                                   nullptr, 0, 0, 1, "127.0.0.1", n.LoginPort()),
              ORV_IM_IO_FAILED)
        << c.what;
  }
}

// The trace of a whole login and message shows no password, roasted password, digest
// or cookie, in any form.
TEST_F(OscarTest, TracesKeepSecrets) {
  std::string text;
  {
    orvtest::TraceCapture trace;
    // Both types are sent because they expose different things: ICQ the roasted password, AIM the
    // digest, and either one the BOS cookie.
    ASSERT_EQ(Send(IM_ICQ, "bob"), 0);
    ASSERT_EQ(Send(IM_AIM, "bob"), 0);
    text = trace.Text();
  }
  // Without this check an empty trace would pass all the searches below.
  EXPECT_NE(text.find("Logon Ready"), std::string::npos) << "the trace was written";
  std::string input = std::string(Net::kKey) + "secret" + "AOL Instant Messenger (SM)";
  unsigned char digest[16];
  ASSERT_EQ(EVP_Digest(input.data(), input.size(), digest, nullptr, EVP_md5(), nullptr), 1);
  std::string digestBytes(reinterpret_cast<char*>(digest), 16);
  // The digest and cookie are searched for both as raw bytes and as ToHex prints them, since a
  // trace may dump a frame either way.
  for (const std::string& secret : {std::string("secret"), Net::Hex("8043E2B65CF2"), std::string(Net::kCookie),
                                    Net::ToHex(Net::kCookie), digestBytes, Net::ToHex(digestBytes)}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << Net::ToHex(secret);
    // For the raw entries this finds the same bytes dumped as lower-case hex.
    std::string lower = Net::ToHex(secret);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(text.find(lower), std::string::npos) << lower;
  }
}

TEST_F(OscarTest, BosAddressForms) {
  struct Case {
    // The address as the login server hands it out, with or without a port, or with the host in
    // brackets. In the last case the port is right and the name ends in the reserved .invalid, so
    // only the name lookup can fail.
    std::string address;
    int expect;
  } cases[] = {
      {"127.0.0.1", ORVNOTIFY_FAMILY_IM},  // port 5190: nothing listens there (any connect failure)
      {"127.0.0.1:" + std::to_string(net.BosPort()), 0},
      {"[127.0.0.1]:" + std::to_string(net.BosPort()), 0},
      {std::string(40, 'h') + ".invalid.:" + std::to_string(net.BosPort()), ORVNOTIFY_FAMILY_IM},
  };
  for (const Case& c : cases) {
    // Each Send logs in anew, so the address set here is the one the next call is given.
    net.SetBosAddress(c.address);
    int r = Send(IM_ICQ, "bob");
    // ORVNOTIFY_FAMILY_IM in the table is a marker, not an exact code: any result in the 99 values
    // below it passes, since the kind of connect failure can differ between machines.
    if (c.expect == 0)
      EXPECT_EQ(r, 0) << c.address;
    else
      EXPECT_TRUE(r < ORVNOTIFY_FAMILY_IM && r > ORVNOTIFY_FAMILY_IM - 100) << c.address << " " << r;
  }
}

}  // namespace
