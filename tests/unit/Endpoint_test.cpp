// The one endpoint parser: the forms people write, and what is refused and why.
#include "source/util/net/Endpoint.hpp"

#include <gtest/gtest.h>

namespace {

using net::EndpointParse;

// Runs a table of endpoint texts through net::ParseEndpoint and checks the result code first, then
// the output. An accepted row must yield the host without its brackets and the port, with 0 when
// the text names none. A refused row must leave the caller's Endpoint as it was, so the host and
// port columns of those rows are not compared.
TEST(Endpoint, FormsAndRefusals) {
  struct Case {
    const char* text;
    EndpointParse result;
    const char* host;
    unsigned short port;
  } cases[] = {
      {"mail.example.org", EndpointParse::kOk, "mail.example.org", 0},
      {"mail.example.org:587", EndpointParse::kOk, "mail.example.org", 587},
      {"127.0.0.1:25", EndpointParse::kOk, "127.0.0.1", 25},
      {"[::1]", EndpointParse::kOk, "::1", 0},
      {"[::1]:8443", EndpointParse::kOk, "::1", 8443},
      {"fe80::1", EndpointParse::kOk, "fe80::1", 0},  // a bare IPv6 address names no port
      {"host:65535", EndpointParse::kOk, "host", 65535},
      {"", EndpointParse::kMalformed, "", 0},
      {":25", EndpointParse::kMalformed, "", 0},
      {"[]:25", EndpointParse::kMalformed, "", 0},
      {"[::1", EndpointParse::kMalformed, "", 0},
      {"[::1]x", EndpointParse::kMalformed, "", 0},
      {"host:", EndpointParse::kBadPort, "", 0},
      {"[::1]:", EndpointParse::kBadPort, "", 0},
      {"host:0", EndpointParse::kBadPort, "", 0},
      {"host:65536", EndpointParse::kBadPort, "", 0},
      {"host:0x19", EndpointParse::kBadPort, "", 0},
      {"host:+25", EndpointParse::kBadPort, "", 0},
      {"host:123456", EndpointParse::kBadPort, "", 0},
  };
  for (const Case& c : cases) {
    // A new value for each row, with a host and a port that no accepted row expects, so a parse
    // that returns kOk without writing its output fails.
    net::Endpoint e{"untouched", 7};
    EXPECT_EQ(net::ParseEndpoint(c.text, &e), c.result) << c.text;
    if (c.result == EndpointParse::kOk) {
      EXPECT_EQ(e.host, c.host) << c.text;
      EXPECT_EQ(e.port, c.port) << c.text;
    } else {
      EXPECT_EQ(e.host, "untouched") << c.text;  // written only on success
    }
  }
}

}  // namespace
