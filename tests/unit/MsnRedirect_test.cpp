/*
 * Checks the parsing of XFR lines, which send the client on to a notification server (NS) or a
 * switchboard (SB). The NS form yields a list of addresses, the SB form one address and a cookie.
 */
#include "source/notify/im/msn/MsnRedirect.hpp"

#include <gtest/gtest.h>

namespace {

// Bad entries are dropped one by one and do not fail the line: port 70000 is above 65535, port 0
// and empty hosts are refused, a host of 63 characters is kept and one of 200 is not. Of five good
// addresses the first four are kept.
TEST(MsnRedirect, NotificationServerRedirects) {
  struct Case {
    std::string line;
    bool isRedirect;
    std::vector<std::string> kept;  // "host:port"
  } cases[] = {
      {"XFR 3 NS 127.0.0.1:1864 0 127.0.0.1:1865", true, {"127.0.0.1:1864", "127.0.0.1:1865"}},
      {"XFR 3 NS ns.example:1863 0", true, {"ns.example:1863"}},
      {"XFR 3 NS 127.0.0.1:70000 0 a:0 0 :5 0 b:", true, {}},
      {"XFR 3 NS " + std::string(200, 'h') + ":1863", true, {}},
      {"XFR 3 NS " + std::string(63, 'h') + ":1863", true, {std::string(63, 'h') + ":1863"}},
      {"XFR 3 NS a:1 0 b:2 0 c:3 0 d:4 0 e:5", true, {"a:1", "b:2", "c:3", "d:4"}},
      {"XFR 3 SB 127.0.0.1:1864 CKI x", false, {}},
      {"USR 3 TWN S ct=1", false, {}},
      {"XFR", false, {}},
  };
  for (const Case& c : cases) {
    // A line can be a redirect and still yield no address, so the two results are checked apart.
    EXPECT_EQ(msn::IsXfrNs(c.line), c.isRedirect) << c.line;
    std::vector<msn::Endpoint> out;
    msn::ParseXfrNs(c.line, out);
    std::vector<std::string> got;
    for (const msn::Endpoint& e : out) got.push_back(e.host + ":" + std::to_string(e.port));
    EXPECT_EQ(got, c.kept) << c.line;
  }
}

TEST(MsnRedirect, SwitchboardRedirects) {
  struct Case {
    const char* line;
    bool ok;
    const char* host;
    unsigned short port;
    const char* cookie;
  } cases[] = {
      {"XFR 9 SB 127.0.0.1:1870 CKI 17262740.1050826919.32308", true, "127.0.0.1", 1870,
       "17262740.1050826919.32308"},
      {"XFR 9 SB 127.0.0.1:1870 CKI", false, "", 0, ""},
      {"XFR 9 SB 127.0.0.1:1870", false, "", 0, ""},
      {"XFR 9 SB 127.0.0.1:99999 CKI c", false, "", 0, ""},
      {"XFR 9 NS 127.0.0.1:1870 CKI c", false, "", 0, ""},
      {"XFR 9 SB 127.0.0.1 CKI c", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    msn::Endpoint sb;
    std::string cookie;
    ASSERT_EQ(msn::ParseXfrSb(c.line, sb, cookie), c.ok) << c.line;
    // The outputs are compared only after a success.
    if (!c.ok) continue;
    EXPECT_EQ(sb.host, c.host);
    EXPECT_EQ(sb.port, c.port);
    EXPECT_EQ(cookie, c.cookie);
  }
}

}  // namespace
