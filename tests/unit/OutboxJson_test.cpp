// The JSON reader: a table of documents it takes (with what it reads) and a table it
// refuses (with the reason); every prefix of a valid document is refused.
#include <gtest/gtest.h>

#include "source/outbox/OutboxJson.hpp"

namespace {

TEST(OutboxJson, ReadsObjectsArraysStringsAndNumbers) {
  CJsonValue v;
  std::string error;
  // The find calls below are dereferenced without a null check, so a failed parse has to stop the
  // test here.
  ASSERT_TRUE(CJsonValue::Parse(
      " {\"server\": \"127.0.0.1\", \"port\": 2525, \"attach\": [\"/a\", \"/b\"], \"on\": true, \"x\": null,"
      " \"n\": -1.5e3, \"t\": \"a\\\"b\\\\c\\/\\n\\u00e9\\ud83d\\ude00\"} ",
      &v, &error))
      << error;
  ASSERT_EQ(v.GetKind(), CJsonValue::kObject);
  EXPECT_EQ(v.Find("server")->Text(), "127.0.0.1");
  EXPECT_EQ(v.Find("port")->GetKind(), CJsonValue::kNumber);
  // A number keeps the characters it was written with and isn't converted, which is why -1.5e3
  // also comes back unchanged below.
  EXPECT_EQ(v.Find("port")->Text(), "2525");
  ASSERT_EQ(v.Find("attach")->Items().size(), 2u);
  EXPECT_EQ(v.Find("attach")->Items()[1].Text(), "/b");
  EXPECT_TRUE(v.Find("on")->Bool());
  EXPECT_EQ(v.Find("x")->GetKind(), CJsonValue::kNull);
  EXPECT_EQ(v.Find("n")->Text(), "-1.5e3");
  EXPECT_EQ(v.Find("t")->Text(), "a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(v.Find("missing"), nullptr);
}

TEST(OutboxJson, RefusesMalformedDocuments) {
  struct Case {
    const char* text;
    // Only a part of the error message, so the message may carry more, such as a position.
    const char* reason;
  } const kCases[] = {
      {"", "a value is missing"},
      {"{", "expected a member name"},
      {"{\"a\" 1}", "expected ':'"},
      {"{\"a\":1,}", "expected a member name"},
      {"{\"a\":1 \"b\":2}", "expected ',' or '}'"},
      {"[1 2]", "expected ',' or ']'"},
      {"{\"a\":1,\"a\":2}", "duplicate member \"a\""},
      {"\"abc", "a string is not closed"},
      {"\"a\tb\"", "a control character"},
      {"\"\\x\"", "unknown escape"},
      {"\"\\u12\"", "four hex digits"},
      {"\"\\ud800\"", "a high surrogate without its pair"},
      {"\"\\udc00\"", "a low surrogate alone"},
      {"01", "unexpected text after the value"},
      {"1.", "expected a digit"},
      {"-", "expected a digit"},
      {"tru", "unknown literal"},
      {"{} {}", "unexpected text after the value"},
      {"[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]", "nested too deeply"},
  };
  for (const Case& c : kCases) {
    CJsonValue v;
    std::string error;
    EXPECT_FALSE(CJsonValue::Parse(c.text, &v, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
  }
}

// This holds because the document is an object: until the last brace is read it stays open. A bare
// number would not do, since 1 is a valid prefix of 12. The loop starts with the empty text and
// stops one character short of the whole.
TEST(OutboxJson, EveryPrefixOfADocumentIsRefused) {
  const std::string doc = "{\"to\":[\"a@b\",\"c\"],\"n\":12.5e-1,\"s\":\"\\u00e9\"}";
  for (size_t n = 0; n < doc.size(); ++n) {
    CJsonValue v;
    std::string error;
    EXPECT_FALSE(CJsonValue::Parse(doc.substr(0, n), &v, &error)) << n;
  }
}

TEST(OutboxJson, RefusesAnOversizedDocument) {
  CJsonValue v;
  std::string error;
  // With its two quotes the text is kMaxBytes + 2 long. It is otherwise a well-formed string, so
  // the length is the one thing that can refuse it.
  EXPECT_FALSE(CJsonValue::Parse("\"" + std::string(CJsonValue::kMaxBytes, 'a') + "\"", &v, &error));
  EXPECT_NE(error.find("longer than"), std::string::npos);
}

}  // namespace
