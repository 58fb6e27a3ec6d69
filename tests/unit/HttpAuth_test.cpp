// Basic, Digest and NTLM answers and the cookie jar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "source/util/text/Base64.hpp"
#include "source/util/http/CookieManager.hpp"
#include "source/util/http/HttpAuthBasic.hpp"
#include "source/util/http/HttpAuthDigest.hpp"
#include "source/util/http/HttpAuthNTLM.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "support/MemoryByteSource.hpp"

namespace {

std::string Hex(const uint8_t* p, size_t n) {
  std::string out;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof b, "%02x", p[i]);
    out += b;
  }
  return out;
}

void Respond(CHttpResponse& r, const std::string& head) {
  orvtest::MemoryByteSource source(head + "\r\n");
  ASSERT_TRUE(r.readFrom(source, "test"));
}

TEST(HttpAuth, BasicFor401And407AndNothingFor200) {
  OrvBasicAuthenticator basic;
  CHttpRequest request;
  request.setURL("http://srv/dir/page");
  CHttpResponse r;
  Respond(r, "HTTP/1.1 401 No\r\nWWW-Authenticate: basic realm=\"x\"\r\n");
  ASSERT_TRUE(basic.accepts(r));
  EXPECT_EQ(basic.authenticate(request, r, "orvuser", "orvpass"), 0);
  CByteString v;
  ASSERT_TRUE(request.getHeader("Authorization", v));
  EXPECT_STREQ(v, "Basic b3J2dXNlcjpvcnZwYXNz");
  Respond(r, "HTTP/1.1 407 No\r\nProxy-Authenticate: Basic realm=\"x\"\r\n");
  EXPECT_EQ(basic.authenticate(request, r, "u", "p"), 0);
  ASSERT_TRUE(request.getHeader("Proxy-Authorization", v));
  EXPECT_STREQ(v, "Basic dTpw");
  CHttpRequest untouched;
  untouched.setURL("http://srv/");
  Respond(r, "HTTP/1.1 200 OK\r\n");
  EXPECT_TRUE(basic.accepts(r));
  EXPECT_EQ(basic.authenticate(untouched, r, "u", "p"), 0);
  EXPECT_FALSE(untouched.hasHeader("Authorization"));
  CHttpResponse incomplete;
  EXPECT_FALSE(basic.accepts(incomplete));
  EXPECT_EQ(basic.authenticate(untouched, incomplete, "u", "p"), 2);
  // Credentials with a line break are never sent.
  Respond(r, "HTTP/1.1 401 No\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n");
  OrvDigestAuthenticator digest;
  EXPECT_EQ(digest.authenticate(untouched, r, "u\r\nX: 1", "p"), 2);
}

TEST(HttpAuth, DigestForms) {
  OrvDigestAuthenticator digest;
  CByteString out;
  // RFC 2069 form; the values are those of RFC 2069's own example user and nonce.
  ASSERT_GT(digest.makeCredentials("Digest realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                                   "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
                                   "Mufasa", "CircleOfLife", "GET", "/dir/index.html", out, 0),
            0);
  EXPECT_STREQ(out,
               "username=\"Mufasa\", realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
               "uri=\"/dir/index.html\", response=\"1949323746fe6a43ef61f9606e7febea\", "
               "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
  // qop=auth form: RFC 2617 3.5's example.
  digest.setClientNonce("0a4f113b");
  ASSERT_GT(digest.makeCredentials("Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", algorithm=MD5, "
                                   "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"",
                                   "Mufasa", "Circle Of Life", "GET", "/dir/index.html", out, 0),
            0);
  EXPECT_NE(std::string(out).find("response=\"6629fae49393a05397450978507c4ef1\", qop=auth, nc=00000001, "
                                  "cnonce=\"0a4f113b\""),
            std::string::npos)
      << out;
  EXPECT_EQ(digest.makeCredentials("Digest realm=\"r\", nonce=n", "u", "p", "GET", "/", out, 0), 0);
  EXPECT_EQ(digest.makeCredentials("Digest realm=\"r\"", "u", "p", "GET", "/", out, 0), 0);
  EXPECT_EQ(digest.makeCredentials("Digest realm=\"r, nonce=\"x", "u", "p", "GET", "/", out, 0), 0);
}

TEST(HttpAuth, NtlmMessageLayouts) {
  std::string t1 = OrvNTLMAuthenticator::NegotiateMessage("abcd", "");
  ASSERT_EQ(t1.size(), 36u);
  EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(t1.data()), 36),
            "4e544c4d5353500001000000" "03b20000" "040004002000000000000000200000" "00" "41424344");
  uint8_t challenge[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::string t3 = OrvNTLMAuthenticator::AuthenticateMessage("DOMA", "users", "", "pw", challenge);
  ASSERT_EQ(t3.size(), 130u);
  const uint8_t* m = reinterpret_cast<const uint8_t*>(t3.data());
  auto u16 = [&](size_t at) { return m[at] | (m[at + 1] << 8); };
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
  EXPECT_EQ(Hex(m + 60, 4), "01820000");
  EXPECT_EQ(Hex(m + 64, 8), "44004f004d004100");
}

TEST(HttpAuth, NtlmPublishedVersion1Values) {
  // User "User", domain "Domain", password "Password", server challenge 0123456789abcdef.
  uint8_t challenge[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  uint8_t hash[16], response[24];
  OrvNTLMAuthenticator::NtHash("Password", hash);
  EXPECT_EQ(Hex(hash, 16), "a4f49c406510bdcab6824ee7c30fd852");
  OrvNTLMAuthenticator::Response(hash, challenge, response);
  EXPECT_EQ(Hex(response, 24), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
  OrvNTLMAuthenticator::LmHash("Password", hash);
  EXPECT_EQ(Hex(hash, 16), "e52cac67419a9a224a3b108f3fa6cb6d");
  OrvNTLMAuthenticator::Response(hash, challenge, response);
  EXPECT_EQ(Hex(response, 24), "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13");
  // Only 14 characters reach the LM hash.
  uint8_t a[16], b[16];
  OrvNTLMAuthenticator::LmHash("abcdefghijklmnopqrst", a);
  OrvNTLMAuthenticator::LmHash("ABCDEFGHIJKLMN", b);
  EXPECT_EQ(Hex(a, 16), Hex(b, 16));
  OrvNTLMAuthenticator::NtHash("abcdefghijklmnopqrst", a);
  OrvNTLMAuthenticator::NtHash("abcdefghijklmn", b);
  EXPECT_NE(Hex(a, 16), Hex(b, 16));
  uint8_t seven[7] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, key[8];
  OrvNTLMAuthenticator::DesKey(seven, key);
  EXPECT_EQ(Hex(key, 8), "fffffffffffffffe");
}

TEST(HttpAuth, NtlmLegs) {
  OrvNTLMAuthenticator ntlm;
  CHttpRequest request;
  request.setURL("http://srv/");
  CHttpResponse r;
  Respond(r, "HTTP/1.1 401 No\r\nWWW-Authenticate: NTLM\r\n");
  ASSERT_TRUE(ntlm.accepts(r));
  EXPECT_EQ(ntlm.authenticate(request, r, "corp\\alice", "pw"), 1);
  CByteString v;
  request.getHeader("Authorization", v);
  EXPECT_STREQ(v, "NTLM TlRMTVNTUAABAAAAA7IAAAQABAAgAAAAAAAAACAAAABDT1JQ");
  // A type 2 message: signature, type 2, challenge at 24, 40 bytes in all.
  std::string t2(40, '\0');
  memcpy(&t2[0], "NTLMSSP", 8);
  t2[8] = 2;
  for (int i = 0; i < 8; ++i) t2[24 + i] = static_cast<char>(i + 1);
  std::string b64(static_cast<size_t>(Base64EncodedLength(40)), '\0');
  Base64Encode(t2.data(), &b64[0], 40);
  Respond(r, "HTTP/1.1 401 No\r\nWWW-Authenticate: NTLM " + b64 + "\r\n");
  EXPECT_EQ(ntlm.authenticate(request, r, "alice", "pw"), 0);
  request.getHeader("Authorization", v);
  EXPECT_EQ(std::string(v).rfind("NTLM TlRMTVNTUAADAAAA", 0), 0u);
  // Too short, or not a challenge message: no answer.
  Respond(r, "HTTP/1.1 401 No\r\nWWW-Authenticate: NTLM TlRMTVNTUAACAAAA\r\n");
  EXPECT_EQ(ntlm.authenticate(request, r, "alice", "pw"), 2);
}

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
  ASSERT_TRUE(jar.addSetCookie(page, "id=8"));
  EXPECT_EQ(jar.count(), 1);
  ASSERT_TRUE(jar.addSetCookie(page, "id=9; path=/app/deep/"));
  EXPECT_EQ(jar.count(), 2);
  CURL deep;
  deep.parse("http://srv/app/deep/p", true);
  EXPECT_STREQ(jar.getCookieHeader(deep),
               "$Version=\"1\"; id=9; $Path=/app/deep/; $Domain=srv ; id=8; $Path=/app/; $Domain=srv ");
}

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
  EXPECT_EQ(jar.count(), 2);
  CHttpCookie cookie;
  ASSERT_TRUE(cookie.parse(tls, "a=b; path=/; SECURE"));
  EXPECT_TRUE(cookie.isSecure());
  ASSERT_TRUE(cookie.parse(tls, "a=secure"));
  EXPECT_FALSE(cookie.isSecure());
}

TEST(Cookies, ParsingRules) {
  CCookieManager jar;
  CURL url;
  url.parse("http://www.srv.lan/a/b", true);
  EXPECT_TRUE(jar.addSetCookie(url, "a=1, b=2"));
  EXPECT_EQ(jar.count(), 2);
  EXPECT_TRUE(jar.addSetCookie(url, "c=3; expires=Wed, 01 Jan 2031 00:00:00 GMT"));
  EXPECT_EQ(jar.count(), 3);
  EXPECT_FALSE(jar.addSetCookie(url, "path=1"));
  EXPECT_FALSE(jar.addSetCookie(url, "novalue"));
  // A domain the setting host does not belong to is refused; a parent domain is fine.
  EXPECT_FALSE(jar.addSetCookie(url, "evil=1; domain=.other.lan"));
  EXPECT_TRUE(jar.addSetCookie(url, "good=1; domain=.srv.lan"));
  EXPECT_EQ(jar.count(), 4);
  CURL ip;
  ip.parse("http://10.0.0.5/", true);
  CCookieManager byAddress;
  ASSERT_TRUE(byAddress.addSetCookie(ip, "n=v"));
  EXPECT_STREQ(byAddress.getCookieHeader(ip), "$Version=\"1\"; n=v; $Path=/ ");
  CHttpCookie cookie;
  ASSERT_TRUE(cookie.parse(url, "q=\"quoted\"; Path=\"/a/\""));
  EXPECT_STREQ(cookie.getValue(), "quoted");
  EXPECT_STREQ(cookie.getPath(), "/a/");
}

}  // namespace
