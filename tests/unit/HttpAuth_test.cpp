// Basic, Digest and NTLM answers and the cookie jar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "source/util/text/Base64.hpp"
#include "source/util/http/CookieManager.hpp"
#include "source/util/http/HttpAuthBasic.hpp"
#include "source/util/http/HttpAuthDigest.hpp"
#include "source/util/http/HttpAuthNTLM.hpp"
#include "source/util/http/NtlmChallenge.hpp"
#include "source/util/http/NtlmV1.hpp"
#include "source/util/http/NtlmV2.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "support/MemoryByteSource.hpp"

namespace {

// Two lower-case digits for each byte, so byte n starts at digit 2n. The tests below rely on that
// to cut and patch messages as text. The buffer holds two digits and the terminator.
std::string Hex(const uint8_t* p, size_t n) {
  std::string out;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof b, "%02x", p[i]);
    out += b;
  }
  return out;
}

// Allocates the largest possible result, then shrinks it to the length the decoder reports. A
// result of zero or less becomes an empty string, so a failed decode shows up as a size mismatch
// in the caller.
std::string Base64Decoded(const std::string& text) {
  std::string out(static_cast<size_t>(Base64DecodedMaxLength(static_cast<int>(text.size()))), '\0');
  int n = Base64Decode(text.c_str(), reinterpret_cast<unsigned char*>(&out[0]), static_cast<int>(text.size()),
                       static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// The head must end its last line with CRLF; the CRLF added here is the empty line that closes the
// header block. Tests read several answers into one response object, so each read has to replace
// the status and headers of the one before.
void Respond(CHttpResponse& r, const std::string& head) {
  orvtest::MemoryByteSource source(head + "\r\n");
  ASSERT_TRUE(r.readFrom(source, "test"));
}

// A result of 0 means there is nothing further to do, which covers both a header that was added
// and a 200 that needs none. A result of 2 means no answer can be given.
TEST(HttpAuth, BasicFor401And407AndNothingFor200) {
  OrvBasicAuthenticator basic;
  CHttpRequest request;
  request.setURL("http://srv/dir/page");
  CHttpResponse r;
  // The scheme name is in lower case here and capitalised in the 407 below; both must be
  // recognised.
  Respond(r, "HTTP/1.1 401 No\r\nWWW-Authenticate: basic realm=\"x\"\r\n");
  ASSERT_TRUE(basic.accepts(r));
  EXPECT_EQ(basic.authenticate(request, r, "orvuser", "orvpass"), 0);
  CByteString v;
  ASSERT_TRUE(request.getHeader("Authorization", v));
  EXPECT_STREQ(v, "Basic b3J2dXNlcjpvcnZwYXNz");
  Respond(r, "HTTP/1.1 407 No\r\nProxy-Authenticate: Basic realm=\"x\"\r\n");
  EXPECT_EQ(basic.authenticate(request, r, "u", "p"), 0);
  ASSERT_TRUE(request.getHeader("Proxy-Authorization", v));
  // The credentials are user, colon and password in Base64: the three bytes u:p become the four
  // characters dTpw. A 407 puts them in the proxy header instead of Authorization.
  EXPECT_STREQ(v, "Basic dTpw");
  // A fresh request is needed because the first one already carries an Authorization header, which
  // would hide whether the 200 added one.
  CHttpRequest untouched;
  untouched.setURL("http://srv/");
  Respond(r, "HTTP/1.1 200 OK\r\n");
  EXPECT_TRUE(basic.accepts(r));
  EXPECT_EQ(basic.authenticate(untouched, r, "u", "p"), 0);
  EXPECT_FALSE(untouched.hasHeader("Authorization"));
  // Never filled by a read, so it has no status to answer.
  CHttpResponse incomplete;
  EXPECT_FALSE(basic.accepts(incomplete));
  EXPECT_EQ(basic.authenticate(untouched, incomplete, "u", "p"), 2);
  // Credentials with a line break are never sent.
  Respond(r, "HTTP/1.1 401 No\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n");
  OrvDigestAuthenticator digest;
  // The line break in the user name would end the header and start another, X, so the
  // authenticator refuses before building anything.
  EXPECT_EQ(digest.authenticate(untouched, r, "u\r\nX: 1", "p"), 2);
}

// makeCredentials returns a positive value when it has written an answer and 0 when the challenge
// cannot be used.
TEST(HttpAuth, DigestForms) {
  OrvDigestAuthenticator digest;
  CByteString out;
  // RFC 2069 form; the values are those of RFC 2069's own example user and nonce.
  ASSERT_GT(digest.makeCredentials("Digest realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                                   "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
                                   "Mufasa", "CircleOfLife", "GET", "/dir/index.html", out, 0),
            0);
  // The challenge offers no qop, so the answer must leave out qop, nc and cnonce, while opaque is
  // handed back as received.
  EXPECT_STREQ(out,
               "username=\"Mufasa\", realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
               "uri=\"/dir/index.html\", response=\"1949323746fe6a43ef61f9606e7febea\", "
               "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
  // qop=auth form: RFC 2617 3.5's example.
  digest.setClientNonce("0a4f113b");
  // Offered both auth and auth-int, the authenticator picks auth. The client nonce set just before
  // takes the place of a varying one; without it the response value could not be compared with a
  // constant.
  ASSERT_GT(digest.makeCredentials("Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", algorithm=MD5, "
                                   "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"",
                                   "Mufasa", "Circle Of Life", "GET", "/dir/index.html", out, 0),
            0);
  // The count is 1 although the same nonce was answered above without qop. Note that qop and nc
  // are written without quotes and cnonce with them.
  EXPECT_NE(std::string(out).find("response=\"6629fae49393a05397450978507c4ef1\", qop=auth, nc=00000001, "
                                  "cnonce=\"0a4f113b\""),
            std::string::npos)
      << out;
  // Three challenges that must be refused: a nonce without quotes, no nonce at all, and a realm
  // whose quote is never closed, so that it swallows the start of the nonce parameter.
  EXPECT_EQ(digest.makeCredentials("Digest realm=\"r\", nonce=n", "u", "p", "GET", "/", out, 0), 0);
  EXPECT_EQ(digest.makeCredentials("Digest realm=\"r\"", "u", "p", "GET", "/", out, 0), 0);
  EXPECT_EQ(digest.makeCredentials("Digest realm=\"r, nonce=\"x", "u", "p", "GET", "/", out, 0), 0);
}

// Checks where each part of the version 1 messages lies, so that a change in the order of the
// payload is noticed even if every part is still present.
TEST(HttpAuth, NtlmMessageLayouts) {
  std::string t1 = ntlm::v1::NegotiateMessage("abcd", "");
  // A 32-byte header and the four letters of the domain. The domain field therefore points to
  // offset 0x20, and the letters arrive in upper case as 41424344.
  ASSERT_EQ(t1.size(), 36u);
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(t1.data()), 36),
            "4e544c4d5353500001000000" "03b20000" "040004002000000000000000200000" "00" "41424344");
  uint8_t challenge[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::string t3 = ntlm::v1::AuthenticateMessage("DOMA", "users", "", "pw", challenge);
  // 64 bytes of header, 8 for DOMA and 10 for users in UTF-16, nothing for the workstation, then
  // 24 each for the LM and NT responses: 64 + 8 + 10 + 24 + 24 = 130.
  ASSERT_EQ(t3.size(), 130u);
  const uint8_t* m = reinterpret_cast<const uint8_t*>(t3.data());
  // Reads a little-endian 16-bit value. Offsets are 32-bit fields, but these messages are short
  // enough for the low half to hold the whole offset.
  auto u16 = [&](size_t at) { return m[at] | (m[at + 1] << 8); };
  // Each field starts with its length and has its offset four bytes further on, so 12 and 16
  // belong together, as do 20 and 24, 28 and 32, and so on. The order in the header differs from
  // the payload: the domain comes first in the payload, at 64, and the user follows at 72.
  EXPECT_EQ(u16(12), 24);
  EXPECT_EQ(u16(16), 82);  // LM response
  EXPECT_EQ(u16(20), 24);
  EXPECT_EQ(u16(24), 106);  // NT response
  EXPECT_EQ(u16(28), 8);
  EXPECT_EQ(u16(32), 64);
  EXPECT_EQ(u16(36), 10);
  EXPECT_EQ(u16(40), 72);
  EXPECT_EQ(u16(52), 0);
  EXPECT_EQ(u16(56), 130);  // session key: empty, at the end
  // Little-endian flags, 0x00008201: Unicode, NTLM and always sign. The Unicode bit has to agree
  // with the UTF-16 names checked next.
  EXPECT_EQ(Hex(m + 60, 4), "01820000");
  EXPECT_EQ(Hex(m + 64, 8), "44004f004d004100");
}

// Checks each hash on its own and then the response made from it, so a failure shows whether the
// hash or the response step broke.
TEST(HttpAuth, NtlmPublishedVersion1Values) {
  // User "User", domain "Domain", password "Password", server challenge 0123456789abcdef.
  uint8_t challenge[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  uint8_t hash[16], response[24];
  ntlm::v1::NtHash("Password", hash);
  EXPECT_EQ(Hex(hash, 16), "a4f49c406510bdcab6824ee7c30fd852");
  ntlm::v1::Response(hash, challenge, response);
  EXPECT_EQ(Hex(response, 24), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
  // The same buffers now serve the LM half; both functions fill them completely.
  ntlm::v1::LmHash("Password", hash);
  EXPECT_EQ(Hex(hash, 16), "e52cac67419a9a224a3b108f3fa6cb6d");
  ntlm::v1::Response(hash, challenge, response);
  EXPECT_EQ(Hex(response, 24), "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13");
  // Only 14 characters reach the LM hash.
  uint8_t a[16], b[16];
  // Twenty lower-case letters and the first fourteen in upper case must hash alike, which shows
  // both the cut and the conversion to upper case.
  ntlm::v1::LmHash("abcdefghijklmnopqrst", a);
  ntlm::v1::LmHash("ABCDEFGHIJKLMN", b);
  EXPECT_EQ(Hex(a, 16), Hex(b, 16));
  // The NT hash takes the whole password, so the same cut must change the result.
  ntlm::v1::NtHash("abcdefghijklmnopqrst", a);
  ntlm::v1::NtHash("abcdefghijklmn", b);
  EXPECT_NE(Hex(a, 16), Hex(b, 16));
  // Seven bytes are spread over eight, with seven key bits at the top of each and the lowest bit
  // left for parity. All ones therefore give 0xfe in every byte, not 0xff.
  uint8_t seven[7] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, key[8];
  ntlm::v1::DesKey(seven, key);
  EXPECT_EQ(Hex(key, 8), "fffffffffffffffe");
}

// Runs both legs of the handshake for each setting: the first call answers a bare challenge with
// type 1 and returns 1, the second answers the type 2 message with type 3 and returns 0.
TEST(HttpAuth, NtlmLegs) {
  // NTLMv2 by default; ORVNOTIFY_NTLM_V1=1 gives the version 1 messages.
  // Version 2 writes type 1 as current clients do: 40 bytes, no domain or workstation
  // (the domain goes in type 3), NEGOTIATE_OEM_DOMAIN_SUPPLIED unset; version 1 the
  // Part's layout with the domain in upper case.
  const std::string v2Negotiate = std::string("4e544c4d5353500001000000") + "07820800" + "0000000028000000" +
                                  "0000000028000000" + "0000000000000000";
  // The split between the two last literals falls inside a byte; joined, they end in 43 4f 52 50,
  // the domain CORP.
  const std::string v1Negotiate = std::string("4e544c4d5353500001000000") + "03b20000" +
                                  "040004002000000000000000200000004" "34f5250";
  // The rows refer to the two strings above instead of copying them, so those must outlive the
  // array. The setting 0 has to behave like an unset variable.
  struct Case {
    const char* v1Setting;  // null: unset
    const std::string& negotiate;
  } cases[] = {{nullptr, v2Negotiate}, {"0", v2Negotiate}, {"1", v1Negotiate}};
  for (const Case& c : cases) {
    if (c.v1Setting != nullptr)
      setenv("ORVNOTIFY_NTLM_V1", c.v1Setting, 1);
    else
      unsetenv("ORVNOTIFY_NTLM_V1");
    // Made anew for each row and after the environment is set, so neither the old setting nor the
    // state of the previous handshake carries over. Both legs must use this same object.
    OrvNTLMAuthenticator ntlm;
    CHttpRequest request;
    request.setURL("http://srv/");
    CHttpResponse r;
    Respond(r, "HTTP/1.1 401 No\r\nWWW-Authenticate: NTLM\r\n");
    ASSERT_TRUE(ntlm.accepts(r));
    // The part before the backslash is the domain. Only version 1 shows it in this first message.
    EXPECT_EQ(ntlm.authenticate(request, r, "corp\\alice", "pw"), 1);
    CByteString v;
    request.getHeader("Authorization", v);
    // Skips the five characters of the scheme name and the space after it.
    std::string t1 = Base64Decoded(std::string(v).substr(5));
    EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(t1.data()), t1.size()), c.negotiate);
    // A type 2 message: signature, type 2, challenge at 24, 40 bytes in all.
    std::string t2(40, '\0');
    // Eight bytes: the seven letters and the terminating zero, which is part of the signature.
    // Everything not written below stays zero, so the message announces no target information.
    memcpy(&t2[0], "NTLMSSP", 8);
    t2[8] = 2;
    for (int i = 0; i < 8; ++i) t2[24 + i] = static_cast<char>(i + 1);
    std::string b64(static_cast<size_t>(Base64EncodedLength(40)), '\0');
    Base64Encode(t2.data(), &b64[0], 40);
    Respond(r, "HTTP/1.1 401 No\r\nWWW-Authenticate: NTLM " + b64 + "\r\n");
    EXPECT_EQ(ntlm.authenticate(request, r, "alice", "pw"), 0);
    request.getHeader("Authorization", v);
    std::string t3 = Base64Decoded(std::string(v).substr(5));
    // Makes sure the whole fixed header is there before the length bytes at 20 and 21 are read.
    ASSERT_GE(t3.size(), 64u);
    // The lengths are given explicitly because the expected text contains zero bytes and would
    // otherwise stop at the first one.
    EXPECT_EQ(t3.compare(0, 12, std::string("NTLMSSP\0\3\0\0\0", 12)), 0);
    // NT response: 24 bytes in version 1; NTProofStr and the client blob in version 2.
    const size_t ntLength = static_cast<uint8_t>(t3[20]) | (static_cast<uint8_t>(t3[21]) << 8);
    // In version 2 the expected 48 bytes are 16 of proof, 28 of fixed blob and 4 closing zeros;
    // the target information between them is empty here.
    if (c.v1Setting != nullptr && std::string(c.v1Setting) == "1")
      EXPECT_EQ(ntLength, 24u);
    else
      EXPECT_EQ(ntLength, 16u + 28u + 4u);
    // Too short, or not a challenge message: no answer.
    Respond(r, "HTTP/1.1 401 No\r\nWWW-Authenticate: NTLM TlRMTVNTUAACAAAA\r\n");
    // Sixteen Base64 characters hold 12 bytes, which ends well before the server challenge at
    // offset 24.
    EXPECT_EQ(ntlm.authenticate(request, r, "alice", "pw"), 2);
  }
  // The variable belongs to the process, so it is cleared to give later tests the default again.
  unsetenv("ORVNOTIFY_NTLM_V1");
}

// MS-NLMP 4.2.1 inputs: "User", "Domain", "Password", server challenge 0123456789abcdef,
// client challenge aa x 8, time 0; the challenge message's target information names the
// domain "Domain" and the server "Server".
std::string PublishedTargetInfo() {
  // UTF-16 text is full of zero bytes, so the length is spelled out: six letters of two bytes make
  // 12.
  const std::string domain("D\0o\0m\0a\0i\0n\0", 12), server("S\0e\0r\0v\0e\0r\0", 12);
  // A list of entries, each a 2-byte id, a 2-byte length and the value, closed by an entry of all
  // zeros. The total is 4 + 12 + 4 + 12 + 4 = 36 bytes, which the message below repeats as 0x24.
  return std::string("\x02\x00\x0c\x00", 4) + domain + std::string("\x01\x00\x0c\x00", 4) + server +
         std::string(4, '\0');
}

// Builds the message field by field. The fixed part is 56 bytes, the name adds 12 and the target
// information 36, so it is 104 bytes long; the offsets written into it depend on these sizes.
std::string PublishedChallengeMessage() {
  // MS-NLMP 4.2.4.3: target name "Server" at 0x38, target info at 0x44.
  std::string m("NTLMSSP\0\x02\0\0\0", 12);
  m += std::string("\x0c\x00\x0c\x00\x38\x00\x00\x00", 8);
  m += std::string("\x33\x82\x8a\xe2", 4);
  // The one piece without a zero byte, which is why it can be appended without a length.
  m += "\x01\x23\x45\x67\x89\xab\xcd\xef";
  m += std::string(8, '\0');
  // Length 36, capacity 36, offset 68. These are bytes 40 to 47, the ones later tests patch to
  // make bad messages.
  m += std::string("\x24\x00\x24\x00\x44\x00\x00\x00", 8);
  m += std::string("\x06\x00\x70\x17\x00\x00\x00\x0f", 8);
  m += std::string("S\0e\0r\0v\0e\0r\0", 12);
  m += PublishedTargetInfo();
  return m;
}

// Follows one published exchange through parsing, key, responses and finished message, each step
// using the result of the one before.
TEST(HttpAuth, NtlmPublishedVersion2Values) {
  ntlm::Challenge challenge;
  const std::string type2 = PublishedChallengeMessage();
  // The true asks for the target information as well, which version 2 needs and version 1 ignores.
  ASSERT_TRUE(ntlm::ParseChallenge(reinterpret_cast<const uint8_t*>(type2.data()), type2.size(), true, &challenge));
  EXPECT_EQ(Hex(challenge.serverChallenge, 8), "0123456789abcdef");
  EXPECT_EQ(challenge.flags, 0xe28a8233u);
  EXPECT_EQ(challenge.targetInfo, PublishedTargetInfo());

  uint8_t key[16];
  ntlm::v2::NtOwfV2("Password", "User", "Domain", key);
  EXPECT_EQ(Hex(key, 16), "0c868a403bfd7a93a3001ef22ef02e3f");  // 4.2.4.1.1
  // A fixed client challenge and the time 0 replace the values that would differ between runs;
  // only then can the responses be compared with constants.
  const uint8_t client[8] = {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa};
  std::string lm, nt;
  ntlm::v2::Responses(key, challenge, 0, client, &lm, &nt);
  // The LM response is 16 computed bytes followed by the client challenge in clear.
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(lm.data()), lm.size()),
            "86c35097ac9cec102554764a57cccc19" "aaaaaaaaaaaaaaaa");  // 4.2.4.2.1
  // With 36 bytes of target information this is 16 + 28 + 36 + 4 = 84.
  ASSERT_EQ(nt.size(), 16u + 28u + challenge.targetInfo.size() + 4u);
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(nt.data()), 16), "68cd0ab851e51c96aabc927bebef6a1c");  // 4.2.4.2.2
  // The fixed part of the blob: 8 bytes of version and padding, the time, the client challenge and
  // 4 zeros.
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(nt.data()) + 16, 28),
            "0101000000000000" "0000000000000000" "aaaaaaaaaaaaaaaa" "00000000");
  // Offset 44 is the 16 bytes of proof plus the 28 just checked. The server's information must
  // come back unchanged.
  EXPECT_EQ(nt.substr(44, challenge.targetInfo.size()), challenge.targetInfo);
  EXPECT_EQ(nt.substr(nt.size() - 4), std::string(4, '\0'));

  // The whole type 3 message carries exactly those responses where its fields say.
  const uint64_t time = 0;
  std::string t3 = ntlm::v2::AuthenticateMessage("Domain", "User", "COMPUTER", "Password", challenge,
                                                                &time, client);
  const uint8_t* m = reinterpret_cast<const uint8_t*>(t3.data());
  auto u16 = [&](size_t at) { return static_cast<size_t>(m[at] | (m[at + 1] << 8)); };
  // Header, domain, user, workstation, LM and NT: 64 + 12 + 8 + 16 + 24 + 84 = 208. COMPUTER takes
  // 16 bytes in UTF-16.
  ASSERT_EQ(t3.size(), 64u + 12u + 8u + 16u + 24u + nt.size());
  // The offset comes from the second number of the field and the length from the first, hence the
  // reversed order of the arguments.
  EXPECT_EQ(t3.substr(u16(16), u16(12)), lm);
  EXPECT_EQ(t3.substr(u16(24), u16(20)), nt);
  EXPECT_EQ(t3.substr(u16(32), u16(28)), std::string("D\0o\0m\0a\0i\0n\0", 12));
  EXPECT_EQ(t3.substr(u16(40), u16(36)), std::string("U\0s\0e\0r\0", 8));
  EXPECT_EQ(Hex(m + 60, 4), "05828800");  // unicode, request target, NTLM, always sign, ESS, target info
}

// When the challenge carries a timestamp, the answer must use it in place of the client's own
// clock and send an LM response of zeros.
TEST(HttpAuth, NtlmVersion2TakesTheServerTimeAndDropsLmv2) {
  ntlm::Challenge challenge;
  memcpy(challenge.serverChallenge, "\x01\x23\x45\x67\x89\xab\xcd\xef", 8);
  // MsvAvTimestamp (7) = 0x0102030405060708, then MsvAvEOL.
  challenge.targetInfo = std::string("\x07\x00\x08\x00\x08\x07\x06\x05\x04\x03\x02\x01\x00\x00\x00\x00", 16);
  // Neither time nor client challenge is passed, so the checks below are limited to bytes that do
  // not depend on the client challenge.
  std::string t3 = ntlm::v2::AuthenticateMessage("D", "u", "", "p", challenge);
  const uint8_t* m = reinterpret_cast<const uint8_t*>(t3.data());
  auto u16 = [&](size_t at) { return static_cast<size_t>(m[at] | (m[at + 1] << 8)); };
  EXPECT_EQ(t3.substr(u16(16), u16(12)), std::string(24, '\0'));
  // The time lies after the 16 bytes of proof and the 8 bytes that open the blob, in the same
  // little-endian order as in the challenge.
  EXPECT_EQ(Hex(m + u16(24) + 16 + 8, 8), "0807060504030201");
  // Target information that points outside the message is refused.
  std::string bad = PublishedChallengeMessage();
  // Byte 44 is the low byte of the target information's offset. It goes from 0x44 to 0x7f, which
  // is 127 in a message of 104 bytes.
  bad[44] = '\x7f';
  ntlm::Challenge parsed;
  EXPECT_FALSE(ntlm::ParseChallenge(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), true, &parsed));
}

// The reverse of Hex. A single digit left at the end is dropped, and text that is not hexadecimal
// makes stoi throw.
std::string Bytes(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

TEST(HttpAuth, NtlmChallengeReadsOnlyItsFields) {
  // The challenge squid's test helper sends: its target name field points far outside
  // the message and NEGOTIATE_TARGET_INFO is unset, so the bytes at 40 are the name.
  const std::string squid = "4e544c4d53535000" "02000000" "09000900aeaaaaaa" "07b20800" "6d6da512140ea9d3"
                            "0000000000003a00" "574f524b47524f5550";
  // The published challenge with target information at 0x44 (flags e28a8233).
  const std::string published = Hex(reinterpret_cast<const uint8_t*>(PublishedChallengeMessage().data()),
                                    PublishedChallengeMessage().size());
  // Overwrites bytes from position at without changing the length, so all other offsets in the
  // message stay valid.
  auto with = [&](const std::string& base, size_t at, const std::string& hex) {
    std::string m = base;
    return m.replace(at * 2, hex.size(), hex);
  };
  // Most rows damage one field. Where only the target information is wrong, version 1 must still
  // accept, since it never looks there. The shortest usable message is 32 bytes, the 8-byte
  // challenge at 24 included; the 62-digit row is 31 bytes, one short.
  struct Case {
    const char* what;
    std::string hex;
    bool v1, v2;      // accepted by version 1 (no target information read) and version 2
    size_t infoSize;  // target information version 2 keeps
  } cases[] = {
      {"squid's challenge", squid, true, true, 0},
      {"the published challenge", published, true, true, 36},
      {"target name anywhere", with(published, 12, "ffffffffffffffff"), true, true, 36},
      {"target info past the end", with(published, 40, "7f00"), true, false, 0},
      {"target info offset past the end", with(published, 44, "ffffff7f"), true, false, 0},
      {"target info inside the header", with(published, 44, "20000000"), true, false, 0},
      {"target info announced, field missing", published.substr(0, 2 * 44), true, false, 0},
      {"target info announced, empty", with(published, 40, "0000000000000000"), true, true, 0},
      {"challenge only (32 bytes), no target info", squid.substr(0, 64), true, true, 0},
      {"cut inside the challenge", squid.substr(0, 62), false, false, 0},
      {"not a challenge message", with(squid, 8, "03"), false, false, 0},
      {"wrong signature", with(squid, 0, "4e544c4d53535001"), false, false, 0},
  };
  for (const Case& c : cases) {
    const std::string m = Bytes(c.hex);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(m.data());
    ntlm::Challenge parsed;
    EXPECT_EQ(ntlm::ParseChallenge(p, m.size(), false, &parsed), c.v1) << c.what;
    // Holds after a refusal too: without being asked for, target information is never filled in.
    EXPECT_TRUE(parsed.targetInfo.empty()) << c.what;
    // Reuses the object from the call above, so this parse must not depend on a blank one.
    EXPECT_EQ(ntlm::ParseChallenge(p, m.size(), true, &parsed), c.v2) << c.what;
    // After a refusal the contents of the target information are left open, so its size is
    // compared for accepted messages only.
    if (c.v2) {
      EXPECT_EQ(parsed.targetInfo.size(), c.infoSize) << c.what;
    }
    if (c.v1) {
      // Digit 48 is byte 24, where the 8-byte server challenge begins.
      EXPECT_EQ(Hex(parsed.serverChallenge, 8), c.hex.substr(48, 16)) << c.what;
    }
  }
  // Every cut of the published message is refused or read within its bounds.
  const std::string whole = PublishedChallengeMessage();
  // The target information ends exactly at the last byte, 68 + 36 = 104, so every shorter cut must
  // fail and only the full length may pass. The empty message is included.
  for (size_t n = 0; n <= whole.size(); ++n) {
    // The cut is a string of its own, so a read past n does not quietly land in the rest of the
    // message.
    std::string cut = whole.substr(0, n);
    ntlm::Challenge parsed;
    const bool ok = ntlm::ParseChallenge(reinterpret_cast<const uint8_t*>(cut.data()), n, true, &parsed);
    EXPECT_EQ(ok, n == whole.size()) << n;
  }
}

// Without a path attribute a cookie takes the directory of the page that set it: /app/page gives
// /app/. It is then sent to that host and below that path.
TEST(Cookies, StoreReplaceAndSend) {
  CCookieManager jar;
  CURL page;
  page.parse("http://srv/app/page", true);
  ASSERT_TRUE(jar.addSetCookie(page, "id=7"));
  CURL x;
  x.parse("http://srv/app/x", true);
  EXPECT_STREQ(jar.getCookieHeader(x), "$Version=\"1\"; id=7; $Path=/app/; $Domain=srv ");
  CURL other;
  other.parse("http://srv/other/", true);
  EXPECT_STREQ(jar.getCookieHeader(other), "");
  other.parse("http://othersrv/app/", true);
  EXPECT_STREQ(jar.getCookieHeader(other), "");
  // Same name, host and path, so the value is replaced and the count stays at 1. The next cookie
  // differs in its path alone and becomes a second entry.
  ASSERT_TRUE(jar.addSetCookie(page, "id=8"));
  EXPECT_EQ(jar.count(), 1);
  ASSERT_TRUE(jar.addSetCookie(page, "id=9; path=/app/deep/"));
  EXPECT_EQ(jar.count(), 2);
  CURL deep;
  deep.parse("http://srv/app/deep/p", true);
  // Both cookies match this page. The one with the longer path goes first, although it was stored
  // last.
  EXPECT_STREQ(jar.getCookieHeader(deep),
               "$Version=\"1\"; id=9; $Path=/app/deep/; $Domain=srv ; id=8; $Path=/app/; $Domain=srv ");
}

// Two cookies are set over TLS and read back over both schemes; the one marked Secure must be
// missing from the clear request.
TEST(Cookies, SecureCookiesTravelOnlyOverTls) {
  CCookieManager jar;
  CURL tls, clear;
  tls.parse("https://srv/app/", true);
  clear.parse("http://srv/app/", true);
  ASSERT_TRUE(jar.addSetCookie(tls, "s=1; Secure"));
  ASSERT_TRUE(jar.addSetCookie(tls, "p=2"));
  EXPECT_STREQ(jar.getCookieHeader(tls), "$Version=\"1\"; s=1; $Path=/app/; $Domain=srv ; p=2; $Path=/app/; $Domain=srv ");
  EXPECT_STREQ(jar.getCookieHeader(clear), "$Version=\"1\"; p=2; $Path=/app/; $Domain=srv ");
  // Set in the clear, a Secure cookie is ignored (it could shadow one set over TLS).
  ASSERT_TRUE(jar.addSetCookie(clear, "t=3;secure "));
  // The call above returns true although nothing was stored, so the count is what proves that the
  // cookie was ignored.
  EXPECT_EQ(jar.count(), 2);
  CHttpCookie cookie;
  ASSERT_TRUE(cookie.parse(tls, "a=b; path=/; SECURE"));
  EXPECT_TRUE(cookie.isSecure());
  // Here the word is the cookie's value, not an attribute, and must not set the flag.
  ASSERT_TRUE(cookie.parse(tls, "a=secure"));
  EXPECT_FALSE(cookie.isSecure());
}

// The count is checked after the accepted headers, so it shows how many cookies each header
// yielded.
TEST(Cookies, ParsingRules) {
  CCookieManager jar;
  CURL url;
  url.parse("http://www.srv.lan/a/b", true);
  EXPECT_TRUE(jar.addSetCookie(url, "a=1, b=2"));
  EXPECT_EQ(jar.count(), 2);
  // A comma separates cookies in the header above, but the one inside this date must not: one
  // cookie is added, not two.
  EXPECT_TRUE(jar.addSetCookie(url, "c=3; expires=Wed, 01 Jan 2031 00:00:00 GMT"));
  EXPECT_EQ(jar.count(), 3);
  // An attribute name cannot stand as the cookie itself, and a name without a value is no cookie
  // either.
  EXPECT_FALSE(jar.addSetCookie(url, "path=1"));
  EXPECT_FALSE(jar.addSetCookie(url, "novalue"));
  // A domain the setting host does not belong to is refused; a parent domain is fine.
  EXPECT_FALSE(jar.addSetCookie(url, "evil=1; domain=.other.lan"));
  EXPECT_TRUE(jar.addSetCookie(url, "good=1; domain=.srv.lan"));
  // Three from before and the one for the parent domain; the refused headers left nothing behind.
  EXPECT_EQ(jar.count(), 4);
  CURL ip;
  ip.parse("http://10.0.0.5/", true);
  CCookieManager byAddress;
  ASSERT_TRUE(byAddress.addSetCookie(ip, "n=v"));
  // For a host given as an address the header carries no $Domain part.
  EXPECT_STREQ(byAddress.getCookieHeader(ip), "$Version=\"1\"; n=v; $Path=/ ");
  CHttpCookie cookie;
  // Quotes are removed from the value and from the path, and attribute names match in any case.
  ASSERT_TRUE(cookie.parse(url, "q=\"quoted\"; Path=\"/a/\""));
  EXPECT_STREQ(cookie.getValue(), "quoted");
  EXPECT_STREQ(cookie.getPath(), "/a/");
}

}  // namespace
