// The front end's web command against scripted HTTP servers: what -v shows (the dialogue
// and the library's events, never the debug trace), what --json reports (the HTTP status
// on success and on refusal, the server's body either way), and the request target as it
// goes on the wire.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string Cli() {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  return cli ? cli : "orvnotify";
}

struct WebRun {
  int status;
  std::string out;
  std::string err;
};

// orvnotify web ARGUMENTS against a server that reads one request and sends reply.
WebRun WebAgainst(const std::string& reply, const std::string& arguments, orvtest::ScriptedServer* server,
               const orvtest::TempDir& dir) {
  server->ExpectUntil("\r\n\r\n").Send(reply).Close();
  server->Start();
  WebRun run;
  const std::string url = "http://127.0.0.1:" + std::to_string(server->Port());
  run.status = orvtest::RunCommand("timeout 30 " + Cli() + " web --timeout 5 " + arguments + " '" + url +
                                   "/a b/caf\xc3\xa9?q=x y' > " + dir.File("out") + " 2> " + dir.File("err"));
  server->Join();
  run.out = orvtest::ReadFile(dir.File("out"));
  run.err = orvtest::ReadFile(dir.File("err"));
  return run;
}

const char kOk[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello";

TEST(CommandWeb, VerboseShowsTheDialogueAndNoDebugTrace) {
  orvtest::TempDir dir;
  orvtest::ScriptedServer server;
  WebRun run = WebAgainst(kOk, "-v --trace " + dir.File("trace"), &server, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "hello");
  // The request target percent-encoded, as it reached the server and as -v shows it.
  EXPECT_EQ(server.Received().rfind("GET /a%20b/caf%C3%A9?q=x%20y HTTP/1.1\r\n", 0), 0u) << server.Received();
  for (const char* shown : {"] > GET /a%20b/caf%C3%A9?q=x%20y HTTP/1.1\n", "] < HTTP/1.1 200 OK\n",
                            "] < Content-Length: 5\n", "] * Connect (Web Server) OK\n"})
    EXPECT_NE(run.err.find(shown), std::string::npos) << shown << "\n" << run.err;
  for (const char* hidden : {"realloc", "0x", "Data received", "Responses:", "-----", ".cpp(", "] * \n"})
    EXPECT_EQ(run.err.find(hidden), std::string::npos) << hidden << "\n" << run.err;
  // The debug trace is still there for --trace.
  const std::string trace = orvtest::ReadFile(dir.File("trace"));
  EXPECT_NE(trace.find("realloc "), std::string::npos) << trace;
  EXPECT_NE(trace.find("Data received: 5 bytes"), std::string::npos) << trace;
}

TEST(CommandWeb, JsonCarriesTheStatusAndTheServersBody) {
  const struct {
    const char* reply;
    int exitStatus;
    const char* json;  // members the object must hold
  } cases[] = {
      {kOk, 0, "\"http_status\":200"},
      {"HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nid", 0, "\"http_status\":201"},
      {"HTTP/1.1 503 Busy\r\nContent-Type: text/plain\r\nContent-Length: 14\r\n\r\ntry again soon", 7,
       "\"http_status\":503"},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\n\r\nno page", 7, "\"http_status\":404"},
  };
  for (const auto& c : cases) {
    orvtest::TempDir dir;
    orvtest::ScriptedServer server;
    WebRun run = WebAgainst(c.reply, "--json", &server, dir);
    EXPECT_EQ(run.status, c.exitStatus) << c.reply << run.err;
    EXPECT_NE(run.out.find(c.json), std::string::npos) << run.out;
    const std::string reply(c.reply);
    const std::string body = reply.substr(reply.find("\r\n\r\n") + 4);
    EXPECT_NE(run.out.find("\"body\":\"" + body + "\""), std::string::npos) << run.out;
  }
  // No answer at all: no status to report.
  orvtest::TempDir dir;
  orvtest::ScriptedServer server;
  WebRun run = WebAgainst("", "--json", &server, dir);
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out.find("http_status"), std::string::npos) << run.out;
}

}  // namespace
