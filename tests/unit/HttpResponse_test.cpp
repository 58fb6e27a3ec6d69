// CHttpResponse: status line, headers, body forms, ceiling, keep-alive, and every cut of
// a response (the parser must never take a cut response for a whole one).
#include "source/util/http/HttpResponse.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/MemoryByteSource.hpp"

namespace {

bool Read(CHttpResponse& r, const std::string& bytes, size_t piece = 0) {
  orvtest::MemoryByteSource source(bytes, piece);
  return r.readFrom(source, "test");
}

std::string Body(const CHttpResponse& r) {
  const char* data = nullptr;
  int length = 0;
  return r.getBody(data, length) ? std::string(data, static_cast<size_t>(length)) : std::string();
}

TEST(HttpResponse, StatusLines) {
  struct {
    const char* line;
    bool ok;
    const char* version;
    int status;
  } cases[] = {{"HTTP/1.1 200 OK", true, "1.1", 200},   {"http/1.0 404 Not Found", true, "1.0", 404},
               {"HTTP/1.1 200", false, "", 0},          {"HTTP/1.1 20", false, "", 0},
               {"HTTP/1.x 200 OK", false, "", 0},       {"HTTP/1.1 2a0 OK", false, "", 0},
               {"HTTX/1.1 200 OK", false, "", 0},       {"HTTP/1.1 99999999999 OK", false, "", 0},
               {"HTTP 1.1 200 OK", false, "", 0}};
  for (const auto& c : cases) {
    CByteString version;
    int status = -1;
    EXPECT_EQ(CHttpResponse::parseStatusLine(c.line, version, status), c.ok) << c.line;
    if (c.ok) {
      EXPECT_STREQ(version, c.version);
      EXPECT_EQ(status, c.status);
    }
  }
}

TEST(HttpResponse, ContentLengthBody) {
  CHttpResponse r;
  std::string body(100, 'b');
  ASSERT_TRUE(Read(r, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + body));
  EXPECT_TRUE(r.isComplete());
  EXPECT_EQ(Body(r), body);
  EXPECT_EQ(r.bodyCapacity(), 1024);
  const char* data;
  int length;
  r.getBody(data, length);
  EXPECT_EQ(data[100], '\0');
}

TEST(HttpResponse, CeilingKeepsTheFirst65535Bytes) {
  CHttpResponse r;
  std::string body(70000, 'c');
  orvtest::MemoryByteSource source("HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n" + body + "NEXT");
  ASSERT_TRUE(r.readFrom(source, "test"));
  EXPECT_EQ(r.bodyLength(), 65535);
  // Exactly the body is consumed, nothing of what follows it.
  EXPECT_EQ(source.consumed(), std::string("HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n").size() + 70000);
}

TEST(HttpResponse, ContentLengthBeyondTheWireCapFailsAtOnce) {
  // INT_MAX is a valid int but no body we would wait for; nothing of it is read.
  for (const char* length : {"2147483647", "16777217"}) {
    CHttpResponse r;
    std::string head = std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\n";
    orvtest::MemoryByteSource source(head + "abc");
    EXPECT_FALSE(r.readFrom(source, "test")) << length;
    EXPECT_EQ(source.consumed(), head.size()) << length;
  }
}

TEST(HttpResponse, ChunkedBody) {
  CHttpResponse r;
  ASSERT_TRUE(Read(r, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n"));
  EXPECT_EQ(Body(r), "helloabc");
  ASSERT_TRUE(Read(r, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n"));
  EXPECT_EQ(Body(r), "abc");
}

TEST(HttpResponse, BadChunkedBodiesFail) {
  const char* bodies[] = {
      "zz\r\nhello\r\n0\r\n\r\n",           // size line of garbage
      "5\r\nhelloXX\r\n0\r\n\r\n",          // data longer than its size
      "80000000\r\nabc",                    // size beyond an int
      "5\r\nhel",                           // cut inside the data
      "5\r\nhello\r\n",                     // no last chunk
      "\r\n",                               // empty size line
  };
  for (const char* b : bodies) {
    CHttpResponse r;
    EXPECT_FALSE(Read(r, std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") + b)) << b;
    EXPECT_FALSE(r.isComplete());
  }
}

// RFC 9112 6.3: without chunks or Content-Length the body runs to the close, with or
// without Content-Type and whatever Connection says; 1xx, 204 and 304 and a 2xx to
// CONNECT have none.
TEST(HttpResponse, ReadUntilCloseWhenTheLengthIsUnknown) {
  struct {
    const char* bytes;
    bool forConnect;
    const char* body;
    bool keep;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it", false, "all of it", false},
      {"HTTP/1.1 200 OK\r\n\r\nall of it", false, "all of it", false},
      {"HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n\r\nall of it", false, "all of it", false},
      {"HTTP/1.1 404 Not Found\r\nServer: x\r\n\r\nnot here", false, "not here", false},
      {"HTTP/1.1 204 No Content\r\n\r\n", false, "", true},
      {"HTTP/1.1 304 Not Modified\r\nContent-Type: text/plain\r\n\r\n", false, "", true},
      {"HTTP/1.1 200 Connection established\r\n\r\n", true, "", true},
  };
  for (const auto& c : cases) {
    CHttpResponse r;
    r.setForConnect(c.forConnect);
    ASSERT_TRUE(Read(r, c.bytes, 3)) << c.bytes;
    EXPECT_EQ(Body(r), c.body) << c.bytes;
    EXPECT_EQ(r.isKeepAlive(), c.keep) << c.bytes;
  }
}

// RFC 9112 6.3 item 5: a Content-Length that is not 1*DIGIT, or several that differ,
// make the length unknown: an error, not a body of some length.
TEST(HttpResponse, ContentLengthMustBeOneNumber) {
  struct {
    const char* fields;
    bool ok;
    const char* body;
  } cases[] = {
      {"Content-Length: -1\r\n", false, ""},
      {"Content-Length: +3\r\n", false, ""},
      {"Content-Length: 3x\r\n", false, ""},
      {"Content-Length: 3\r\nContent-Length: 5\r\n", false, ""},
      {"Content-Length: 3, 5\r\n", false, ""},
      {"Content-Length: 99999999999\r\n", false, ""},
      {"Content-Length: 3\r\nContent-Length: 3\r\n", true, "abc"},
      {"Content-Length: 3 , 3\r\n", true, "abc"},
      {"Content-Length: 0\r\n", true, ""},
      // Transfer-Encoding wins over any Content-Length (item 3).
      {"Transfer-Encoding: chunked\r\nContent-Length: -1\r\n", true, "abc"},
  };
  for (const auto& c : cases) {
    const bool chunked = std::string(c.fields).find("chunked") != std::string::npos;
    CHttpResponse r;
    bool read = Read(r, std::string("HTTP/1.1 200 OK\r\n") + c.fields + "\r\n" + (chunked ? "3\r\nabc\r\n0\r\n\r\n" : "abcde"));
    EXPECT_EQ(read, c.ok) << c.fields;
    if (c.ok) {
      EXPECT_EQ(Body(r), c.body) << c.fields;
    }
  }
}

TEST(HttpResponse, KeepAliveDecision) {
  struct {
    const char* head;
    bool keep;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n", false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", true},
      {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n", false},
      {"HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\n", true},
      {"HTTP/1.1 200 OK\r\nVia: 1.0 proxy\r\nContent-Length: 0\r\n", false},
      {"HTTP/1.1 200 OK\r\nVia: HTTP/1.1 proxy, 1.0 other\r\nContent-Length: 0\r\n", true},
      {"HTTP/1.1 200 OK\r\nProxy-Connection: close\r\nConnection: keep-alive\r\nContent-Length: 0\r\n", false},
  };
  for (const auto& c : cases) {
    CHttpResponse r;
    ASSERT_TRUE(Read(r, std::string(c.head) + "\r\n")) << c.head;
    EXPECT_EQ(r.isKeepAlive(), c.keep) << c.head;
  }
}

TEST(HttpResponse, HeaderLimits) {
  CHttpResponse r;
  EXPECT_FALSE(Read(r, "HTTP/1.1 200 OK\r\nX: " + std::string(8192, 'a') + "\r\n\r\n"));
  EXPECT_FALSE(Read(r, "HTTP/1.1 200 OK\r\nX-Empty:\r\n\r\n"));
  EXPECT_FALSE(Read(r, "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\nabc"));
  EXPECT_FALSE(Read(r, "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nabc"));
  std::string many = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 300; ++i) many += "X-" + std::to_string(i) + ": v\r\n";
  EXPECT_FALSE(Read(r, many + "\r\n"));
  EXPECT_EQ(r.getStatus(), 200);  // what was read before the failure stays
  EXPECT_FALSE(r.isComplete());
}

TEST(HttpResponse, EveryCutOfAResponseFails) {
  const std::string whole[] = {
      "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-A: 1\r\n\r\nhello",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n2\r\nab\r\n0\r\n\r\n",
  };
  for (const std::string& bytes : whole) {
    CHttpResponse r;
    ASSERT_TRUE(Read(r, bytes));
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      // A peer that closes right before the last LF has sent everything but it.
      if (bytes.compare(cut, std::string::npos, "\n") == 0) continue;
      CHttpResponse partial;
      EXPECT_FALSE(Read(partial, bytes.substr(0, cut))) << "cut at " << cut;
      EXPECT_FALSE(partial.isComplete());
    }
    // Split into pieces of every size, the whole response still reads the same.
    for (size_t piece = 1; piece < 8; ++piece) {
      CHttpResponse split;
      ASSERT_TRUE(Read(split, bytes, piece));
      EXPECT_EQ(Body(split), Body(r));
    }
  }
}

TEST(HttpResponse, ClearKeepsTheBuffer) {
  CHttpResponse r;
  ASSERT_TRUE(Read(r, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"));
  int capacity = r.bodyCapacity();
  r.clear();
  EXPECT_EQ(r.getStatus(), -1);
  EXPECT_EQ(r.bodyLength(), 0);
  EXPECT_EQ(r.bodyCapacity(), capacity);
}

}  // namespace
