// The destinations file: good entries (every kind of value, tags, secrets by file and
// environment), and broken files, each refused with the file, the line and the cause.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify_send.h"
#include "source/request/DestinationConfig.hpp"
#include "source/request/RequestResolve.hpp"
#include "support/TestEnv.hpp"

namespace {

const char kGood[] = R"(# two tagged destinations
[destinations.ops-mail]
url = "smtp://127.0.0.1:2525/?from=alerts@example.test&to=ops@example.test&tls=starttls"
cacert = "/path/ca.crt"
tags = ["ops", "mail"]
password_file = "/path/secret"
user = "alerts"
timeout = 20

[destinations.nms]
url = "snmp://public@127.0.0.1:1162/?version=2c"
tags = ["ops"]
retries = 2
)";

int Resolve(const std::string& path, const nlohmann::json& request, ResolvedRequest* out, std::string* error) {
  return ResolveRequest(request, path, out, error);
}

TEST(DestinationConfig, ReadsNamedDestinationsWithTheirKeysAndTags) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("d.toml"), kGood);
  std::vector<ConfiguredDestination> all;
  std::string error;
  ASSERT_EQ(ReadDestinationConfig(dir.File("d.toml"), true, &all, &error), 0) << error;
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "ops-mail");
  EXPECT_EQ(all[0].tags, (std::vector<std::string>{"ops", "mail"}));
  EXPECT_EQ(all[1].line, 10);

  ResolvedRequest r;
  ASSERT_EQ(Resolve(dir.File("d.toml"), {{"dest", "ops-mail"}, {"title", "Disk"}, {"body", "full"}}, &r, &error), 0)
      << error;
  EXPECT_EQ(r.label, "ops-mail");
  EXPECT_EQ(r.request.Text("cacert"), "/path/ca.crt");
  EXPECT_EQ(r.request.Text("password_file"), "/path/secret");
  EXPECT_EQ(r.request.Number("timeout"), 20u);
  EXPECT_EQ(r.request.Text("subject"), "Disk");
  EXPECT_EQ(r.request.Text("body"), "full");
  // A request key fills in what the entry leaves open; one that contradicts it is refused.
  EXPECT_EQ(Resolve(dir.File("d.toml"), {{"dest", "ops-mail"}, {"charset", "utf-8"}}, &r, &error), 0) << error;
  EXPECT_EQ(Resolve(dir.File("d.toml"), {{"dest", "ops-mail"}, {"tls", "none"}}, &r, &error), ORV_DEST_CONFLICT);
  EXPECT_NE(error.find("tls contradicts"), std::string::npos) << error;
  // An SNMP destination's default suffix follows the version and suffix keys too.
  const struct {
    nlohmann::json request;
    const char* specific;
    const char* suffix;
  } kSnmpKeys[] = {
      {{{"dest", "nms"}}, "0", ""},
      {{{"dest", "snmp://h/"}, {"version", "2c"}}, "0", ""},
      {{{"dest", "snmp://h/?version=2c"}, {"suffix", "141.0.7"}}, "", "141.0.7"},
      {{{"dest", "nms"}, {"suffix", "141.0.7"}}, "", "141.0.7"},
      {{{"dest", "snmp://h/"}}, "", ""},
  };
  for (const auto& c : kSnmpKeys) {
    ASSERT_EQ(Resolve(dir.File("d.toml"), c.request, &r, &error), 0) << c.request << ": " << error;
    EXPECT_EQ(r.request.Has("specific") ? r.request.Text("specific") : "", c.specific) << c.request;
    EXPECT_EQ(r.request.Text("suffix"), c.suffix) << c.request;
  }
  EXPECT_EQ(Resolve(dir.File("d.toml"), {{"dest", "nowhere"}}, &r, &error), ORV_DEST_UNKNOWN_NAME);
  EXPECT_NE(error.find("no destination 'nowhere' in " + dir.File("d.toml")), std::string::npos) << error;
}

TEST(DestinationConfig, BrokenFilesNameTheFileTheLineAndTheCause) {
  const struct {
    const char* text;
    const char* expect;  // after "PATH:"
  } kCases[] = {
      {"[destinations.a]\nurl = \"smtp://h/?from=a&to=b\"\nbad = \n", "3: "},
      {"[destinations.a\n", "1: "},
      {"[destination.a]\nurl = \"smtp://h/\"\n", "1: unknown key 'destination'"},
      {"destinations = 3\n", "1: 'destinations' must be a table"},
      {"[destinations]\na = 1\n", "2: destination 'a' must be a table"},
      {"[destinations.a]\ntags = [\"x\"]\n", "1: a: url is missing"},
      {"[destinations.a]\nurl = 5\n", "2: a: url must be a string"},
      {"[destinations.a]\nurl = \"smtp://h/\"\ntags = [1]\n", "3: a: tags must be an array of strings"},
      {"[destinations.a]\nurl = \"smtp://h/\"\nport = -1\n", "3: a: port has a value of a kind"},
      {"[destinations.a]\nurl = \"smtp://h/?from=a&to=b\"\n\nbogus = \"x\"\n", "4: a: no field 'bogus' for mail"},
      {"[destinations.a]\nurl = \"smtp://h:99999/\"\n", "2: a: the port '99999' is not 1..65535"},
  };
  orvtest::TempDir dir;
  const std::string path = dir.File("d.toml");
  for (const auto& c : kCases) {
    orvtest::WriteFile(path, c.text);
    ResolvedRequest r;
    std::string error;
    EXPECT_EQ(Resolve(path, {{"dest", "a"}, {"body", "x"}}, &r, &error), ORV_DEST_CONFIG) << c.text;
    EXPECT_EQ(error.rfind(path + ":" + c.expect, 0), 0u) << c.text << "\n-> " << error;
  }
}

TEST(DestinationConfig, ADefaultFileThatIsMissingIsEmpty) {
  orvtest::TempDir dir;
  std::vector<ConfiguredDestination> all;
  std::string error;
  EXPECT_EQ(ReadDestinationConfig(dir.File("none.toml"), false, &all, &error), 0);
  EXPECT_TRUE(all.empty());
  EXPECT_EQ(ReadDestinationConfig(dir.File("none.toml"), true, &all, &error), ORV_DEST_CONFIG);
  ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  EXPECT_EQ(DestinationConfigPath(""), dir.Path() + "/orvnotify/destinations.toml");
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
