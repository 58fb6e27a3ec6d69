// CHttpHeader and CHttpRequest: field rules, rendering, bodies, redirects.
#include "source/util/http/HttpRequest.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(HttpHeader, SetReplacesKeepingTheFirstCase) {
  CHttpHeader h;
  EXPECT_TRUE(h.setHeader("Content-Length", "5"));
  EXPECT_TRUE(h.setHeader("content-length", " 7 "));
  EXPECT_STREQ(h.headersText(), "Content-Length: 7\r\n");
}

TEST(HttpHeader, RefusedFields) {
  CHttpHeader h;
  for (auto pair : {std::make_pair("A", ""), std::make_pair("A:B", "v"), std::make_pair("", "v"),
                    std::make_pair("A", "x\r\nInjected: 1"), std::make_pair("A", "x\ny"),
                    std::make_pair("A", "x\rInjected: 1")}) {
    EXPECT_FALSE(h.setHeader(pair.first, pair.second)) << pair.first << "=" << pair.second;
    EXPECT_FALSE(h.addHeader(pair.first, pair.second));
  }
  EXPECT_EQ(h.headerCount(), 0);
}

TEST(HttpHeader, AddKeepsDuplicatesAndRemoveTakesAll) {
  CHttpHeader h;
  h.addHeader("X-A", "1");
  h.addHeader("X-A", "2");
  EXPECT_EQ(h.headerCount(), 2);
  h.removeHeader("x-a");
  EXPECT_EQ(h.headerCount(), 0);
}

TEST(HttpHeader, ParseHeadersGoesOnAfterABadLine) {
  CHttpHeader h;
  EXPECT_FALSE(h.parseHeaders("A: 1\r\nno colon\r\nB: 2"));
  EXPECT_STREQ(h.headersText(), "A: 1\r\nB: 2\r\n");
  EXPECT_TRUE(h.parseHeaders(""));
}

TEST(HttpHeader, HeaderInt) {
  CHttpHeader h;
  int v = 0;
  struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"42", true, 42}, {"+7", true, 7}, {"-3", true, -3}, {"1-2", true, 1},
               {"x1", false, 0}, {"4 2", false, 0}, {"99999999999", false, 0}, {"2147483647", true, 2147483647}};
  for (const auto& c : cases) {
    h.setHeader("N", c.text);
    v = 0;
    EXPECT_EQ(h.getHeaderInt("N", v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_FALSE(h.getHeaderInt("Missing", v));
}

TEST(HttpRequest, DefaultGetOnTheWire) {
  CHttpRequest r;
  ASSERT_TRUE(r.setURL("http://srv/a/b"));
  EXPECT_STREQ(r.toText(),
               "GET /a/b HTTP/1.1\r\n"
               "Accept: */*\r\n"
               "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)\r\n"
               "Accept-Language: en-us\r\n"
               "Host: srv\r\n\r\n");
}

TEST(HttpRequest, HostCarriesANonDefaultPort) {
  CHttpRequest r;
  ASSERT_TRUE(r.setURL("srv", "x", 8080, "http"));
  CByteString host;
  ASSERT_TRUE(r.getHeader("Host", host));
  EXPECT_STREQ(host, "srv:8080");
  ASSERT_TRUE(r.setURL("srv", "x", 80, "http"));
  r.getHeader("Host", host);
  EXPECT_STREQ(host, "srv");
}

TEST(HttpRequest, LineBreaksInHostOrPathAreRefused) {
  CHttpRequest r;
  EXPECT_FALSE(r.setURL("srv\r\nX: 1", "a", 80, "http"));
  EXPECT_FALSE(r.setURL("srv", "a\r\nX-Injected: 1", 80, "http"));
  EXPECT_FALSE(r.setURL("srv", "a\nb", 80, "http"));
  EXPECT_FALSE(r.setURL(CByteString("srv\0x", 5), CByteString("a"), 80, "http"));
  EXPECT_FALSE(r.setURL(CByteString("srv"), CByteString("a\0b", 3), 80, "http"));
  EXPECT_FALSE(r.setURL("", "a", 80, "http"));
  EXPECT_FALSE(r.isValid());
  EXPECT_STREQ(r.toText(), "");
}

TEST(HttpRequest, MethodRules) {
  CHttpRequest r;
  EXPECT_TRUE(r.setMethod(" post "));
  EXPECT_STREQ(r.getMethod(), "POST");
  EXPECT_FALSE(r.setMethod("DELETE"));
  EXPECT_STREQ(r.getMethod(), "POST");
  // PUT carries a body like POST (a Matrix event).
  EXPECT_TRUE(r.setMethod("put"));
  EXPECT_STREQ(r.getMethod(), "PUT");
}

TEST(HttpRequest, PostDataAndCapacity) {
  CHttpRequest r;
  r.setURL("http://srv/p");
  ASSERT_TRUE(r.setPostData("0123456789", 10));
  std::string text(r.toText());
  EXPECT_EQ(text.rfind("POST /p HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(text.find("Content-Length: 10\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Content-Type"), std::string::npos);
  EXPECT_FALSE(r.setPostData("x", 0));
  std::string big(300, 'b');
  ASSERT_TRUE(r.setPostData(big.data(), 300));
  EXPECT_EQ(r.bodyCapacity(), 512);
}

TEST(HttpRequest, RedirectTurnsPostIntoGet) {
  CHttpRequest r;
  r.setURL("https://srv/form");
  r.setPostData("abc", 3);
  r.setHeader("Content-Type", "text/plain");
  ASSERT_TRUE(r.redirectTo("/x", false));
  EXPECT_STREQ(r.getMethod(), "GET");
  // A path keeps the scheme it was sent under: never plain HTTP to the TLS port.
  EXPECT_STREQ(r.url().getScheme(), "https");
  EXPECT_EQ(r.url().getPort(), 443);
  EXPECT_STREQ(r.url().getRequestURI(), "/x");
  EXPECT_EQ(r.bodyLength(), 0);
  EXPECT_FALSE(r.hasHeader("Content-Length"));
  EXPECT_FALSE(r.hasHeader("Content-Type"));

  CHttpRequest keep;
  keep.setURL("http://srv/form");
  keep.setPostData("abc", 3);
  ASSERT_TRUE(keep.redirectTo("http://other:81/y", true));
  EXPECT_STREQ(keep.getMethod(), "POST");
  EXPECT_EQ(keep.bodyLength(), 3);
  CByteString host;
  keep.getHeader("Host", host);
  EXPECT_STREQ(host, "other:81");
  EXPECT_FALSE(keep.redirectTo("http://srv/a\r\nX: y", true));
}

TEST(HttpRequest, ProxyFormsAndConnect) {
  CHttpRequest r;
  r.setURL("http://srv:8080/a");
  r.setViaProxy(true);
  r.setHeader("Proxy-Connection", "Keep-Alive");
  EXPECT_EQ(std::string(r.toText()).rfind("GET http://srv:8080/a HTTP/1.1\r\n", 0), 0u);
  r.setHeader("Proxy-Authorization", "Basic abc");
  r.setHeader("Pragma", "No-cache");
  EXPECT_STREQ(r.toConnectText(),
               "CONNECT srv:8080 HTTP/1.0\r\n"
               "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)\r\n"
               "Host: srv:8080\r\n"
               "Content-Length: 0\r\n"
               "Proxy-Connection: Keep-Alive\r\n"
               "Proxy-Authorization: Basic abc\r\n"
               "Pragma: No-cache\r\n\r\n");
  CHttpRequest v6;
  v6.setURL("http://[::1]:18443/");
  v6.setViaProxy(true);
  EXPECT_EQ(std::string(v6.toConnectText()).rfind("CONNECT [::1]:18443 HTTP/1.0\r\nUser-Agent", 0), 0u);
  EXPECT_NE(std::string(v6.toConnectText()).find("Host: [::1]:18443\r\n"), std::string::npos);
}

TEST(HttpRequest, CredentialsAreMaskedForTheTrace) {
  CHttpRequest r;
  r.setURL("http://srv/");
  r.setHeader("Authorization", "Basic b3J2dXNlcjpvcnZwYXNz");
  r.setHeader("Proxy-Authorization", "NTLM TlRMTVNTUAAB");
  std::string masked(r.maskedText(r.toText()));
  EXPECT_EQ(masked.find("b3J2dXNlcjpvcnZwYXNz"), std::string::npos);
  EXPECT_EQ(masked.find("TlRMTVNTUAAB"), std::string::npos);
  EXPECT_NE(masked.find("Authorization: Basic ********\r\n"), std::string::npos);
  EXPECT_NE(masked.find("Proxy-Authorization: NTLM ********\r\n"), std::string::npos);
}

TEST(HttpRequest, FormFields) {
  CHttpRequest r;
  r.setURL("http://srv/");
  ASSERT_TRUE(r.addPostField("a", "x y-z", -1, CHttpRequest::ENC_URL));
  ASSERT_TRUE(r.addPostField("b", "2", -1, CHttpRequest::ENC_AS_IS));
  EXPECT_STREQ(r.body(), "a=x+y%2Dz&b=2");
  ASSERT_TRUE(r.setContentType("multipart/form-data"));
  ASSERT_TRUE(r.addPostField("f", "hello", -1, CHttpRequest::ENC_BASE64));  // printable: as is
  ASSERT_TRUE(r.addPostField("g", "\x01\x02", -1, CHttpRequest::ENC_BASE64));
  std::string body(r.body());
  const std::string delim = "---------------------------7d13d6252401f0";
  EXPECT_EQ(delim.size(), 41u);
  EXPECT_EQ(body.find(delim + "\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nhello\r\n" + delim +
                      "\r\nContent-Disposition: form-data; name=\"g\"\r\nContent-transfer-encoding: base64\r\n\r\nAQI=\r\n\r\n" +
                      delim + "--\r\n"),
            0u)
      << body;
  CByteString type;
  r.getHeader("Content-Type", type);
  EXPECT_STREQ(type, "multipart/form-data; boundary=-------------------------7d13d6252401f0");
}

}  // namespace
