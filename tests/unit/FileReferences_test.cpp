// File references of a queued request: every field of every channel that names a file
// is marked so in its row, and each form (a path, a list of paths, "Name: FILE",
// "@FILE", a secret's NAME_file) is stored absolute and must be readable when added.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include <nlohmann/json.hpp>

#include "source/outbox/FileReferences.hpp"
#include "source/request/Request.hpp"
#include "support/TestEnv.hpp"

namespace {

// A field names a file when its value is one ("FILE", "'NAME: FILE'") or may be ("@FILE").
TEST(FileReferenceRows, EveryFieldThatNamesAFileIsMarkedInItsRow) {
  for (const RequestChannel* channel : RequestChannels()) {
    for (size_t i = 0; i < channel->fieldCount; ++i) {
      const RequestField& f = channel->fields[i];
      const std::string value = f.placeholder != nullptr ? f.placeholder : "";
      const std::string help = f.help != nullptr ? f.help : "";
      const bool namesFile = value.find("FILE") != std::string::npos || help.find("@FILE") != std::string::npos;
      if (!namesFile) continue;
      // A secret's FILE is its NAME_file reference.
      EXPECT_NE(f.flags & (kFile | kNamedFiles | kAtFile | kSecret), 0u) << channel->name << " " << f.name;
      if (help.find("@FILE") != std::string::npos) {
        EXPECT_NE(f.flags & kAtFile, 0u) << channel->name << " " << f.name;
      }
    }
  }
}

class FileReferences : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(::getcwd(m_cwd, sizeof m_cwd), nullptr);
    for (const char* name : {"a.txt", "b.txt", "page.html", "ca.pem", "form", "tpl.json", "pw"})
      orvtest::WriteFile(m_dir.File(name), "x\n");
    ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(::chdir(m_cwd), 0); }

  // channel's request base plus keys, anchored: 0 and the stored JSON, or the error.
  int Anchored(const std::string& channel, const std::string& keys, nlohmann::json* stored, std::string* error) {
    const std::string base = channel == "mail"  ? R"("server":"h","from":"a@orv.test","to":"b@orv.test",)"
                             : channel == "web" ? R"("url":"http://127.0.0.1/",)"
                             : channel == "json" ? R"("host":"127.0.0.1",)"
                                                 : "";
    CRequest request;
    if (int code = CRequest::Parse(channel, "{" + base + keys + "}", &request, error)) return code;
    if (int code = AnchorFileReferences(&request, error)) return code;
    *stored = nlohmann::json::parse(request.JsonText(false));
    return 0;
  }

  char m_cwd[4096] = "";
  orvtest::TempDir m_dir;
};

TEST_F(FileReferences, EachFormIsStoredAbsolute) {
  const std::string d = m_dir.Path() + "/";
  struct Case {
    const char* channel;
    const char* keys;
    const char* key;
    nlohmann::json stored;
  } const kCases[] = {
      {"mail", R"("attach":["a.txt","./b.txt"])", "attach", {d + "a.txt", d + "b.txt"}},
      {"mail", R"("html":"page.html")", "html", d + "page.html"},
      {"mail", R"("header_file":["X-Orv: pw"])", "header_file", {"X-Orv: " + d + "pw"}},
      {"mail", R"("user":"u","password_file":"pw")", "password_file", d + "pw"},
      {"web", R"("cacert":"ca.pem")", "cacert", d + "ca.pem"},
      {"web", R"("data":"@form")", "data", "@" + d + "form"},
      {"web", R"("data":"a=b")", "data", "a=b"},
      {"web", R"("json_data":"@tpl.json")", "json_data", "@" + d + "tpl.json"},
      {"json", R"("template":"tpl.json")", "template", d + "tpl.json"},
      {"event", R"("server":"127.0.0.1","transport":"tls","cert":"ca.pem","body":"x")", "cert", d + "ca.pem"},
  };
  for (const Case& c : kCases) {
    nlohmann::json stored;
    std::string error;
    ASSERT_EQ(Anchored(c.channel, c.keys, &stored, &error), 0) << c.keys << ": " << error;
    EXPECT_EQ(stored[c.key], c.stored) << c.keys;
  }
}

TEST_F(FileReferences, AFileThatCannotBeReadIsRefusedByItsKey) {
  struct Case {
    const char* channel;
    const char* keys;
    const char* reason;
  } const kCases[] = {
      {"mail", R"("attach":["a.txt","missing"])", "\"attach\": cannot read missing ("},
      {"mail", R"("header_file":["X-Orv: missing"])", "\"header_file\": cannot read missing"},
      {"mail", R"("user":"u","password_file":"-")", "\"password_file\": standard input cannot be queued"},
      {"web", R"("data_binary":"@missing")", "\"data_binary\": cannot read missing"},
      {"web", R"("cert":"ca.pem","key":"/no/such/key.pem")", "\"key\": cannot read /no/such/key.pem"},
      // The channel's own check reads its template first.
      {"json", R"("template":"missing")", "template: cannot read missing"},
  };
  for (const Case& c : kCases) {
    nlohmann::json stored;
    std::string error;
    EXPECT_NE(Anchored(c.channel, c.keys, &stored, &error), 0) << c.keys;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.keys << ": " << error;
  }
}

}  // namespace
