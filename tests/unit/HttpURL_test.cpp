// CURL parsing and building.
#include "source/util/http/HttpURL.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ParseCase {
  const char* text;
  bool withScheme;
  const char* scheme;
  const char* host;
  int port;
  const char* path;
  const char* file;
  const char* url;
};

TEST(HttpURL, ParseTable) {
  const ParseCase cases[] = {
      {"srv/a/b.cgi?x=1", true, "http", "srv", 80, "/a/", "b.cgi?x=1", "http://srv/a/b.cgi?x=1"},
      {"HTTPS://srv", true, "https", "srv", 443, "/", "", "https://srv/"},
      {"srv:8080/x", true, "http", "srv", 8080, "/", "x", "http://srv:8080/x"},
      {"srv:80/x", true, "http", "srv", 80, "/", "x", "http://srv/x"},
      {"scheme://srv:8080", false, "scheme", "srv", 8080, "/", "", "srv:8080/"},
      {"https://srv/t=10:30", true, "https", "srv", 443, "/", "t=10:30", "https://srv/t=10:30"},
      {"a/b?c=d/e", true, "http", "a", 80, "/b?c=d/", "e", "http://a/b?c=d/e"},
      {"  http://srv/x \r\n", true, "http", "srv", 80, "/", "x", "http://srv/x"},
      {"http://[::1]:18090/a", true, "http", "::1", 18090, "/", "a", "http://[::1]:18090/a"},
      {"https://[fe80::1:2]/", true, "https", "fe80::1:2", 443, "/", "", "https://[fe80::1:2]/"},
      {"[::1]", true, "http", "::1", 80, "/", "", "http://[::1]/"},
  };
  for (const ParseCase& c : cases) {
    CURL url;
    ASSERT_TRUE(url.parse(c.text, c.withScheme)) << c.text;
    EXPECT_STREQ(url.getScheme(), c.scheme) << c.text;
    EXPECT_STREQ(url.getHost(), c.host) << c.text;
    EXPECT_EQ(url.getPort(), c.port) << c.text;
    EXPECT_STREQ(url.getPath(), c.path) << c.text;
    EXPECT_STREQ(url.getFile(), c.file) << c.text;
    EXPECT_STREQ(url.getURL(), c.url) << c.text;
  }
}

TEST(HttpURL, RefusedTextsLeaveTheFields) {
  CURL url;
  ASSERT_TRUE(url.parse("http://srv:81/a", true));
  for (const char* bad : {"", "http://srv:0/", "http://srv:65536/", "http://srv:8x/", "http://srv/a\r\nX: y",
                          "http://srv/a\nb", "http://[::1/", "http://[::1]x/", "http://[]:80/", "http://[::1]:/"}) {
    EXPECT_FALSE(url.parse(bad, true)) << bad;
    EXPECT_EQ(url.getPort(), 81);
    EXPECT_STREQ(url.getURL(), "http://srv:81/a");
  }
  EXPECT_FALSE(url.parse(nullptr, true));
}

TEST(HttpURL, SetBuildsFromParts) {
  CURL url;
  url.set("srv", "cgi/notify.pl", 8080, "http");
  EXPECT_STREQ(url.getURL(), "http://srv:8080/cgi/notify.pl");
  EXPECT_STREQ(url.getPath(), "/cgi/");
  EXPECT_STREQ(url.getFile(), "notify.pl");
  url.set("srv", " //x/y", 443, "gopher");
  EXPECT_STREQ(url.getURL(), "gopher://srv/x/y");
  url.set("srv", "http://other:9/p/q", 80, "http");
  EXPECT_STREQ(url.getRequestURI(), "/p/q");
}

// Path and query go on the wire percent-encoded as curl sends them (RFC 3986 2.1): a
// byte that may not stand for itself becomes %XX, an existing %XX stays, the fragment
// is left out. The same from a whole URL (parse) and from a host and path (set).
TEST(HttpURL, RequestTargetIsPercentEncoded) {
  const struct {
    const char* path;
    const char* target;
  } cases[] = {
      {"/a b/c d.html", "/a%20b/c%20d.html"},
      {"/q?x=a b&y=c", "/q?x=a%20b&y=c"},
      {"/caf\xc3\xa9?n=\xc3\xbc", "/caf%C3%A9?n=%C3%BC"},
      {"/already%20done%2Fx", "/already%20done%2Fx"},
      {"/100% sure?p=50%", "/100%25%20sure?p=50%25"},
      {"/bad%zzhex%4", "/bad%25zzhex%254"},
      {"/x?a=\"<>\\^`{|}\"", "/x?a=%22%3C%3E%5C%5E%60%7B%7C%7D%22"},
      {"/tab\there", "/tab%09here"},
      {"/keep-._~!$&'()*+,;=:@/?/", "/keep-._~!$&'()*+,;=:@/?/"},
      {"/page#part", "/page"},
      {"/p?q=1#frag ment", "/p?q=1"},
      {"/[x]", "/%5Bx%5D"},
  };
  for (const auto& c : cases) {
    CURL parsed;
    ASSERT_TRUE(parsed.parse((std::string("http://srv:8080") + c.path).c_str(), true)) << c.path;
    EXPECT_STREQ(parsed.getRequestURI(), c.target) << c.path;
    EXPECT_EQ(std::string(parsed.getURL()), std::string("http://srv:8080") + c.target) << c.path;
    CURL built;
    built.set("srv", c.path, 8080, "http");
    EXPECT_STREQ(built.getRequestURI(), c.target) << c.path;
  }
}

TEST(HttpURL, HostPortAndHostField) {
  CURL url;
  url.parse("https://srv/", true);
  EXPECT_STREQ(url.getHostPort(), "srv:443");
  EXPECT_STREQ(url.getHostField(), "srv");
  url.parse("http://srv/", true);
  EXPECT_STREQ(url.getHostPort(), "srv");
  EXPECT_STREQ(url.getHostField(), "srv");
  url.parse("http://srv:8080/", true);
  EXPECT_STREQ(url.getHostField(), "srv:8080");
  url.parse("https://srv:80/", true);
  EXPECT_STREQ(url.getHostField(), "srv:80");
  // IPv6 literals in brackets (RFC 9110 7.2, RFC 3986 3.2.2).
  url.parse("http://[::1]:18090/", true);
  EXPECT_STREQ(url.getHostField(), "[::1]:18090");
  EXPECT_STREQ(url.getHostPort(), "[::1]:18090");
  url.parse("https://[::1]/", true);
  EXPECT_STREQ(url.getHostField(), "[::1]");
  url.set("::1", "/x", 8080, "http");
  EXPECT_STREQ(url.getURL(), "http://[::1]:8080/x");
  url.set("[::1]", "/x", 8080, "http");
  EXPECT_STREQ(url.getHost(), "::1");
  EXPECT_STREQ(url.getHostField(), "[::1]:8080");
}

}  // namespace
