#include "source/notify/hosted/BodyTemplate.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify_web.h"

namespace {

hosted::Notification Sample() {
  hosted::Notification n;
  n.title = "Disk \"full\"";
  n.body = "line one\nline two {{title}}";
  n.severity = hosted::Severity::kError;
  n.timestamp = 784111777;
  n.source = "db1";
  return n;
}

TEST(BodyTemplate, FillsEachFieldAsTextOrJson) {
  struct Case {
    const char* text;
    bool json;
    const char* out;
  };
  const Case cases[] = {
      {"{{title}} on {{source}} at {{timestamp}} ({{severity}})", false,
       "Disk \"full\" on db1 at 1994-11-06T08:49:37Z (error)"},
      // A field outside a string literal becomes one; inside one, its escaped characters.
      {R"({"t": {{title}}, "m": "[{{severity}}] {{body}}"})", true,
       R"({"t": "Disk \"full\"", "m": "[error] line one\nline two {{title}}"})"},
      {R"({"a": "x\"{{ source }}"})", true, R"({"a": "x\"db1"})"},
      {"no fields", false, "no fields"},
  };
  for (const Case& c : cases) {
    hosted::BodyTemplate t;
    std::string error;
    ASSERT_EQ(t.Parse(c.text, &error), 0) << error;
    EXPECT_EQ(t.Render(Sample(), c.json), c.out) << c.text;
  }
}

TEST(BodyTemplate, JsonStaysOneDocumentWhateverTheValues) {
  hosted::BodyTemplate t;
  std::string error;
  ASSERT_EQ(t.Parse(R"({"title": {{title}}, "text": "{{body}}"})", &error), 0);
  hosted::Notification n = Sample();
  n.title = "\"}, \"injected\": {\"x\": 1";
  const nlohmann::json document = nlohmann::json::parse(t.Render(n, true));
  EXPECT_EQ(document.size(), 2u);
  EXPECT_EQ(document["title"], n.title);
}

TEST(BodyTemplate, RefusesUnknownAndUnclosedFields) {
  for (const char* text : {"{{titel}}", "{{title}", "{{}}"}) {
    hosted::BodyTemplate t;
    std::string error;
    EXPECT_EQ(t.Parse(text, &error), ORV_WEB_TEMPLATE_FAILED) << text;
    EXPECT_FALSE(error.empty());
  }
  hosted::BodyTemplate t;
  std::string error;
  EXPECT_EQ(t.Load("/nonexistent/template.json", &error), ORV_WEB_TEMPLATE_FAILED);
}

}  // namespace
