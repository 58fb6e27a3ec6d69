// The manual lists every hosted service from the request registry: its URL, an example
// and its fields (a scheme's own fields in full, fields told of before by name), and
// every URL scheme in the destination table; scdoc reads the result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "source/request/RequestSchema.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string ManSource() {
  std::string out;
  EXPECT_EQ(orvtest::RunCommand(orvtest::CliPath() + " --man-page " + std::getenv("ORV_SOURCE_DIR") +
                                    "/tools/orvnotify/doc/orvnotify.1.scd",
                                &out),
            0);
  return out;
}

// scdoc's escapes for '_' and '*'.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '_' || c == '*' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out;
}

// The entry of scheme among the services: from its heading to the next one.
std::string ServiceEntry(const std::string& man, const std::string& scheme) {
  const std::string heading = "\n*" + scheme + "://*\n";
  const size_t start = man.find(heading);
  if (start == std::string::npos) return "";
  const size_t end = man.find("\n\n*", start + heading.size());
  return man.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ManPage, EveryServiceHasItsUrlAnExampleAndItsFields) {
  const std::string man = ManSource();
  struct Case {
    const char* scheme;
    const char* field;  // one of the service's own (null: the fields of an earlier scheme)
  };
  const Case cases[] = {
      {"slack", "token"},        {"discord", "token"},       {"tgram", "bot_token"},       {"ntfy", "token"},
      {"ntfys", nullptr},        {"gotify", "token"},        {"gotifys", nullptr},     {"pover", "user_key"},
      {"pagerduty", "dedup"},    {"matrix", "access_token"}, {"matrixs", nullptr},     {"teams", "sig"},
      {"json", "body_template"}, {"jsons", nullptr},
  };
  const nlohmann::json schema = nlohmann::json::parse(RequestSchemaJson());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    const std::string entry = ServiceEntry(man, c.scheme);
    ASSERT_FALSE(entry.empty());
    for (const nlohmann::json& s : schema["schemes"]) {
      if (s["scheme"] != c.scheme) continue;
      EXPECT_NE(entry.find("URL: *" + Escaped(s["form"]) + "*"), std::string::npos) << entry;
      EXPECT_NE(entry.find("Example: *" + Escaped(s["example"]) + "*"), std::string::npos) << entry;
    }
    if (c.field != nullptr) {
      EXPECT_NE(entry.find("\n*" + Escaped(c.field) + "*=_"), std::string::npos) << entry;
      EXPECT_NE(entry.find("*proxy\\_host*"), std::string::npos) << "the common fields, by name at least: " << entry;
    } else {
      EXPECT_NE(entry.find("Fields as for *"), std::string::npos) << entry;
    }
  }
  for (const nlohmann::json& s : schema["schemes"])
    EXPECT_NE(man.find("*" + Escaped(s["scheme"]) + "://* ("), std::string::npos) << s["scheme"];
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("man.scd"), man);
  EXPECT_EQ(orvtest::RunCommand("scdoc < " + dir.File("man.scd") + " > /dev/null"), 0);
}

}  // namespace
