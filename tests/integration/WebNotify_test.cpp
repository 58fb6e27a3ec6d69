// WebNotify and CWebChannel against real servers: apache2 (Basic, Digest, NTLM, cookies,
// statuses, redirects), its proxy (Basic 407), squid (Digest and NTLM 407), dante (SOCKS).
// peers: apache2 squid dante
#include <gtest/gtest.h>


#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "orvnotify/orvnotify.hpp"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"

namespace {

unsigned short Port(const char* peer, const char* name = "port") {
  return static_cast<unsigned short>(std::stoi(orvtest::PeerValue(peer, name)));
}

struct Result {
  int code;
  std::string body;
  // The size variable as the call left it: the body's length after success, the unchanged buffer
  // size after a cut.
  int length;
};

Result Notify(const char* path, const char* user = nullptr, const char* password = nullptr, int proxyType = 0,
              unsigned short proxyPort = 0, const char* proxyUser = nullptr, const char* proxyPassword = nullptr,
              int method = 0, const char* data = nullptr, unsigned dataLength = 0, const char* headers = nullptr,
              int size = 4096) {
  // A size of 0 or less still gets one writable byte behind &buffer[0], while the requested size
  // is passed on as it is.
  std::string buffer(static_cast<size_t>(size > 0 ? size : 1), '\0');
  int length = size;
  int code = WebNotify("127.0.0.1", Port("apache2"), 0, method, path, proxyType, "127.0.0.1", proxyPort, proxyUser,
                       proxyPassword, user, password, &buffer[0], &length, headers, data, dataLength, 5);
  return {code, std::string(buffer.c_str()), length};
}

TEST(WebNotifyApache, StatusesAndBodies) {
  Result r = Notify("index.html");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.body, "hello from apache\n");
  // The 17 characters of "hello from apache" and the newline make 18; the terminating NUL is not
  // counted.
  EXPECT_EQ(r.length, 18);
  EXPECT_EQ(Notify("nocontent").code, 0);
  EXPECT_EQ(Notify("no/such/page").code, -8200404);
  // A body longer than the buffer is cut to size - 1 and the size is left as it was.
  r = Notify("index.html", nullptr, nullptr, 0, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, 6);
  EXPECT_EQ(r.code, 8000002);
  // Of the 6 bytes, 5 hold "hello" and one the terminator. The length stays 6, not 18, so a caller
  // cannot learn from it how much room the body needs.
  EXPECT_EQ(r.body, "hello");
  EXPECT_EQ(r.length, 6);
  // With no buffer and a length of 0, a page that has a body gives the same code as one that was
  // cut.
  int length = 0;
  EXPECT_EQ(WebNotify("127.0.0.1", Port("apache2"), 0, 0, "index.html", 0, nullptr, 0, nullptr, nullptr, nullptr,
                      nullptr, nullptr, &length, nullptr, nullptr, 0, 5),
            8000002);
  // Method 0 sends a GET and 1 a POST; 2 is neither and has a refusal code of its own.
  EXPECT_EQ(Notify("index.html", nullptr, nullptr, 0, 0, nullptr, nullptr, 2).code, -8009999);
}

TEST(WebNotifyApache, PostAndExtraHeaders) {
  Result r = Notify("cgi-bin/echo.cgi", nullptr, nullptr, 0, 0, nullptr, nullptr, 1, "a=b", 3,
                    "X-Orv: marked\r\nContent-Type: text/plain");
  ASSERT_EQ(r.code, 0);
  // The three lines are searched for as one string, so the echo page has to print them in this
  // order with nothing between them.
  EXPECT_NE(r.body.find("method=POST\nuri=/cgi-bin/echo.cgi\nhost=127.0.0.1:18080\n"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("length=3\ntype=text/plain\nx-orv=marked\n"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("body=a=b\n"), std::string::npos);
  EXPECT_NE(r.body.find("agent=Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)\n"), std::string::npos) << r.body;
  // User-Agent is one field: the caller's own takes the default's place.
  r = Notify("cgi-bin/echo.cgi", nullptr, nullptr, 0, 0, nullptr, nullptr, 0, nullptr, 0, "user-agent : probe/1");
  // The caller's field is recognised in lower case and with a blank before the colon; otherwise
  // the default agent would still be sent.
  EXPECT_NE(r.body.find("agent=probe/1\n"), std::string::npos) << r.body;
  // Data with a length of 0 is refused rather than sent as an empty POST.
  EXPECT_EQ(Notify("cgi-bin/echo.cgi", nullptr, nullptr, 0, 0, nullptr, nullptr, 1, "a=b", 0).code, -8000023);
  // A line break between two complete headers was accepted above; here the second line has no
  // colon, so it is no header and the whole call is refused.
  EXPECT_EQ(Notify("x", nullptr, nullptr, 0, 0, nullptr, nullptr, 0, nullptr, 0, "X-A: 1\r\nInjected").code,
            -8000023);
  // A line break in the path would end the request line early and turn the rest into a header, so
  // the path is refused with the same code.
  EXPECT_EQ(Notify("x\r\nX-Injected: 1").code, -8000023);
  EXPECT_EQ(Notify(std::string(1025, 'p').c_str()).code, -8000023);
}

TEST(WebNotifyApache, ServerAuthentication) {
  EXPECT_EQ(Notify("basic/", "orvuser", "orvpass").code, 0);
  EXPECT_EQ(Notify("basic/", "OrvUser", "orvpass").code, 0);  // user names go out in lower case
  EXPECT_EQ(Notify("basic/", "orvuser", "wrong").code, -8000032);
  // Missing credentials and wrong ones end in the same code, so a caller cannot tell them apart by
  // it.
  EXPECT_EQ(Notify("basic/").code, -8000032);
  EXPECT_EQ(Notify("digest/", "orvuser", "orvpass").code, 0);
  EXPECT_EQ(Notify("digest/", "orvuser", "wrong").code, -8000032);
  // A 300-character name gives another code than the server's refusal, -8000032: the argument is
  // at fault, not the login.
  EXPECT_EQ(Notify("basic/", std::string(300, 'u').c_str(), "p").code, -8000024);
}

TEST(WebNotifyApache, CookiesThroughARedirect) {
  Result r = Notify("cookie/login");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.body, "cookie page\n");
  // Cookies live no longer than one call. The one gained in the redirect above is gone here, and
  // the server answers 403.
  EXPECT_EQ(Notify("cookie/page.html").code, -8200403);  // without the cookie
}

TEST(WebNotifyApache, ProxiesAndTheirCredentials) {
  EXPECT_EQ(Notify("index.html", nullptr, nullptr, 3, Port("apache2", "auth_proxy_port"), "orvuser", "orvpass").code, 0);
  EXPECT_EQ(Notify("index.html", nullptr, nullptr, 3, Port("apache2", "auth_proxy_port"), "orvuser", "bad").code,
            -8000033);
  EXPECT_EQ(Notify("index.html", nullptr, nullptr, 3, Port("squid", "auth_port"), "orvuser", "orvpass").code, 0);
  EXPECT_EQ(Notify("digest/", "orvuser", "orvpass", 3, Port("squid", "auth_port"), "orvuser", "orvpass").code, 0);
  EXPECT_EQ(Notify("index.html", nullptr, nullptr, 1, Port("dante")).code, 0);
  EXPECT_EQ(Notify("index.html", nullptr, nullptr, 2, Port("dante", "login_port"), "orvsocks", "orvsocks-pw").code,
            0);
  // A SOCKS proxy that refuses the login is a refusal, as an HTTP proxy's is.
  EXPECT_EQ(Notify("index.html", nullptr, nullptr, 2, Port("dante", "login_port"), "orvsocks", "bad").code,
            -8000033);
  EXPECT_EQ(Notify("index.html", nullptr, nullptr, 2, 1, std::string(300, 'u').c_str(), "p").code, -8000025);
  EXPECT_EQ(Notify("index.html", nullptr, nullptr, 1, Port("dante"), std::string(300, 'u').c_str(), "p").code, 0);
}

TEST(WebNotifyApache, CredentialsStayWithTheirServer) {
  // /redir/far sends the client to 127.0.0.2, which must see no credentials.
  orvtest::ScriptedServer far("127.0.0.2", 18080);
  far.ExpectUntil("\r\n\r\n").Send("HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"far\"\r\nContent-Length: 0\r\n\r\n");
  far.Start();
  Result r = Notify("redir/far", "orvuser", "orvpass");
  far.Join();
  // The code is that of the far server's 401: the client has credentials but must not answer the
  // challenge with them.
  EXPECT_EQ(r.code, -8000032);
  EXPECT_EQ(far.Received().find("Authorization"), std::string::npos) << far.Received();
  // Proves that the far server was really asked; an empty record would pass the check above as
  // well.
  EXPECT_NE(far.Received().find("GET /cgi-bin/echo.cgi HTTP/1.1\r\n"), std::string::npos);
}

TEST(WebNotifyApache, NtlmAgainstGssNtlmssp) {
  // mod_auth_gssapi offers "Negotiate" and then "NTLM"; gss-ntlmssp in its default
  // configuration takes the negotiate message (40 bytes with this 9-letter domain), sends
  // its challenge and accepts the NTLMv2 answer.
  Result r = Notify("ntlm/", "ORVDOMAIN\\orvuser", "orvpass");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.body, "ntlm realm page\n");
  EXPECT_EQ(Notify("ntlm/", "ORVDOMAIN\\orvuser", "wrong").code, -8000032);
  // NTLMv1, asked for by the setting, is what such a server refuses.
  setenv("ORVNOTIFY_NTLM_V1", "1", 1);
  EXPECT_EQ(Notify("ntlm/", "ORVDOMAIN\\orvuser", "orvpass").code, -8000032);
  // The setting holds for the whole process and would make later NTLM logins use version 1. The
  // checks above are EXPECT, not ASSERT, so a failure still gets here.
  unsetenv("ORVNOTIFY_NTLM_V1");
}

TEST(WebNotifyApache, PathAndQueryArePercentEncoded) {
  // Spaces and non-ASCII in path and query reach the server percent-encoded, an existing
  // %XX as it was; apache finds the page under its decoded name.
  const struct {
    const char* path;
    const char* uri;  // the request target apache saw
  } cases[] = {
      {"cgi-bin/echo.cgi?q=a b&u=caf\xc3\xa9", "/cgi-bin/echo.cgi?q=a%20b&u=caf%C3%A9"},
      {"cgi-bin/echo.cgi?q=50%25 off", "/cgi-bin/echo.cgi?q=50%25%20off"},
      {"cgi-bin/echo.cgi?t=\"x\"#fragment", "/cgi-bin/echo.cgi?t=%22x%22"},
  };
  for (const auto& c : cases) {
    Result r = Notify(c.path);
    EXPECT_EQ(r.code, 0) << c.path;
    EXPECT_NE(r.body.find(std::string("uri=") + c.uri + "\n"), std::string::npos) << r.body;
  }
  // A raw space would split the request line (apache answers 400).
  Result r = Notify("white space.html");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.body, "page with a space\n");
  r = Notify("caf\xc3\xa9.html");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.body, "page with an accent\n");
}

// The apache access log line that names tag and holds also, once it has arrived (apache
// writes it after the answer went out).
std::string LoggedLine(const std::string& tag, const std::string& also) {
  std::string found;
  orvtest::WaitUntil([&] {
    std::istringstream in(orvtest::ReadFile(orvtest::PeerValue("apache2", "access_log")));
    for (std::string line; std::getline(in, line);)
      if (line.find(tag) != std::string::npos && line.find(also) != std::string::npos) found = line;
    return !found.empty();
  });
  return found;
}

TEST(WebNotifyApache, NtlmDomainsOfEveryLength) {
  // DOMAIN\user with domains of 1 to 15 characters: the negotiate message carries no
  // domain (it goes in type 3), so none makes it shorter, odd or overlapping.
  const std::string domains = "ORVDOMAINLENGTH";
  for (size_t n = 1; n <= domains.size(); ++n) {
    const std::string user = domains.substr(0, n) + "\\orvuser";
    const std::string path = "ntlm/?domain=" + std::to_string(n) + "-" + std::to_string(getpid());
    Result r = Notify(path.c_str(), user.c_str(), "orvpass");
    EXPECT_EQ(r.code, 0) << user;
    EXPECT_EQ(r.body, "ntlm realm page\n") << user;
    // What reached the server: the account that gss-ntlmssp authenticated.
    const std::string line = LoggedLine(path, " 200 ");
    EXPECT_NE(line.find("orvuser"), std::string::npos) << path << ": " << line;
  }
  EXPECT_EQ(Notify("ntlm/", "ORVD\\orvuser", "wrong").code, -8000032);
}

TEST(WebNotifySquid, NtlmProxyWithTheTestHelper) {
  // squid's test helper answers with a challenge whose target name points outside it and
  // that announces no target information: both versions log in, the account arrives.
  // What reached the proxy: the helper logs the domain and account it read from type 3.
  struct Case {
    const char* user;
    bool v1;
    const char* helperSaw;
  } cases[] = {{"orvuser", false, "AF DOMAIN\\orvuser"},  // version 2 sends the domain in upper case
               {"orvuser", true, "AF domain\\orvuser"},
               {"CORP\\orvuser", false, "AF CORP\\orvuser"},
               {"CORP\\orvuser", true, "AF CORP\\orvuser"}};
  const std::string cacheLog = orvtest::PeerValue("squid", "cache_log");
  for (const Case& c : cases) {
    if (c.v1)
      setenv("ORVNOTIFY_NTLM_V1", "1", 1);
    else
      unsetenv("ORVNOTIFY_NTLM_V1");
    const size_t before = orvtest::ReadFile(cacheLog).size();
    Result r = Notify("index.html", nullptr, nullptr, 3, Port("squid", "ntlm_port"), c.user, "orvpass");
    EXPECT_EQ(r.code, 0) << c.user << " v1=" << c.v1;
    EXPECT_EQ(r.body, "hello from apache\n");
    EXPECT_TRUE(orvtest::WaitUntil([&] { return orvtest::ReadFile(cacheLog).find(c.helperSaw, before) != std::string::npos; }))
        << c.helperSaw << " v1=" << c.v1;
  }
  unsetenv("ORVNOTIFY_NTLM_V1");
  // Without credentials the proxy's 407 stands.
  EXPECT_EQ(Notify("index.html", nullptr, nullptr, 3, Port("squid", "ntlm_port")).code, -8000033);
}

TEST(WebChannelClass, HandleAndFactory) {
  EXPECT_EQ(CORVNotify::EstabChannelWeb("", 80, nullptr, nullptr, 0), nullptr);
  // There is no handle to ask after a failed factory call, so the reason is read from the class.
  EXPECT_EQ(CORVNotify::GetError(), -8000024);
  EXPECT_EQ(CORVNotify::EstabChannelWeb(std::string(257, 'h').c_str(), 80, nullptr, nullptr, 0), nullptr);
  CWebChannel* channel = CORVNotify::EstabChannelWeb("127.0.0.1", Port("apache2"), nullptr, nullptr, 0);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->SetProxy(PROXY_SOCKS5, "", 1, nullptr, nullptr), 0);
  // After a refused SetProxy the handle does not fall back to a direct connection: the send fails
  // and RecvResponse reports the proxy error.
  EXPECT_EQ(channel->SendMessageA("index.html"), 0);
  EXPECT_EQ(channel->RecvResponse(), -8000025);
  // A valid setting clears that state, and the same handle works again without being made anew.
  EXPECT_EQ(channel->SetProxy(PROXY_NONE, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(channel->SendMessageA("index.html"), 1);
  EXPECT_EQ(channel->RecvResponse(), 8000002);  // a body and no buffer
  EXPECT_EQ(channel->SendMessageA("nocontent"), 1);
  // Still no buffer, but a reply without a body needs none, so this is 0 and not 8000002.
  EXPECT_EQ(channel->RecvResponse(), 0);
  channel->Release();
}

TEST(WebNotifyFailures, NoServer) {
  // Neither call gets as far as a body, so a length of 0 and a null buffer are enough.
  int length = 0;
  EXPECT_EQ(WebNotify("", 80, 0, 0, "x", 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &length, nullptr,
                      nullptr, 0, 1),
            -8000024);
  int r = WebNotify("127.0.0.1", 1, 0, 0, "x", 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &length,
                    nullptr, nullptr, 0, 1);
  EXPECT_EQ(r, -8000008);  // refused at once or not: the connection could not be made
}

}  // namespace

namespace {

TEST(WebCommand, PrintsTheBodyAndFailsWithOneLine) {
  orvtest::TempDir dir;
  // The file ends in a newline that is not part of the password, so the login below works only if
  // the front end drops it.
  orvtest::WriteFile(dir.File("pw"), "orvpass\n");
  std::string cli = std::getenv("ORVNOTIFY_CLI");
  std::string out;
  EXPECT_EQ(orvtest::RunCommand(cli + " web --host 127.0.0.1 --port 18080 --user orvuser --password-file " +
                                    dir.File("pw") + " digest/",
                                &out),
            0);
  // Compared as a whole: the page must be all that reaches standard output.
  EXPECT_EQ(out, "digest realm page\n");
  EXPECT_EQ(orvtest::RunCommand(cli + " web --host 127.0.0.1 --port 18080 --post 'a=1' --header 'X-Orv: cli' "
                                      "--proxy http --proxy-host 127.0.0.1 --proxy-port 18081 cgi-bin/echo.cgi",
                                &out),
            0);
  EXPECT_NE(out.find("method=POST\n"), std::string::npos) << out;
  EXPECT_NE(out.find("x-orv=cli\n"), std::string::npos) << out;
  int status = orvtest::RunCommand(cli + " web --host 127.0.0.1 --port 18080 no/such 2>&1", &out);
  EXPECT_EQ(status, 7);  // refused by the server: an HTTP status
  // Standard error is merged into the output, so equality also shows that nothing but this one
  // line is printed.
  EXPECT_EQ(out, "orvnotify: web: -8200404 the web server answered with an HTTP failure status\n");
  status = orvtest::RunCommand(cli + " web --port 18080 x 2>/dev/null", &out);
  // The host is missing, which is a usage error (2) and not a refusal by a server (7).
  EXPECT_EQ(status, 2);
}

}  // namespace
