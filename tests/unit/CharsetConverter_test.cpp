// CCharsetConverter with the real ICU library opened at run time: conversions both
// ways, unknown charsets, a destination too small, a library that cannot be loaded or
// lacks the entry points, the singleton's retry, the traces, and conversions on
// several threads at once.
#include "source/util/text/CharsetConverter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "orvnotify/orvnotify.h"
#include "support/TestEnv.hpp"

// labels: concurrency

namespace {

const std::string kSjisNihongo = "\x93\xfa\x96\x7b\x8c\xea";         // 日本語 in Shift_JIS
// Nine bytes, three for each character, against six in Shift_JIS. The capacity test below depends
// on this size.
const std::string kUtf8Nihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // the same in UTF-8

class CharsetConverterTest : public ::testing::Test {
 protected:
  // The singleton keeps the library it was loaded with, so the variable is cleared and the
  // instance destroyed before each test. The first GetInstance in a test then loads the default
  // library again.
  void SetUp() override {
    unsetenv("ORVNOTIFY_ICU_LIBRARY");
    CCharsetConverter::DestroyInstance();
  }
  // The trace target, the environment variable and the singleton belong to the whole process. They
  // are reset here rather than in the tests, because a failed ASSERT leaves a test early while
  // TearDown still runs.
  void TearDown() override {
    SetDebugOption(nullptr, 0);
    unsetenv("ORVNOTIFY_ICU_LIBRARY");
    CCharsetConverter::DestroyInstance();
  }
  static CCharsetConverter* Instance() {
    // Starts at a value that success does not produce, so the check for 0 proves that GetInstance
    // wrote the result. The pointer may still be null after a failed check, which is why the tests
    // assert on it before use.
    int error = 99;
    CCharsetConverter* converter = CCharsetConverter::GetInstance(&error);
    EXPECT_NE(converter, nullptr) << "ICU (libicu72) must be installed for this test";
    EXPECT_EQ(error, 0);
    return converter;
  }
  // Converts text; returns the result code and fills *out with the bytes produced.
  static int Convert(CCharsetConverter* converter, const std::string& text, const char* from, const char* to,
                     std::string* out, int capacity = 256) {
    std::vector<char> dst(static_cast<size_t>(capacity) + 1, '#');
    // Goes in as the capacity and comes back as the number of bytes produced. The vector has one
    // byte more than that, so its pointer is valid even for a capacity of zero. On failure *out
    // keeps its old value.
    int length = capacity;
    int rc = converter->Convert(text.data(), static_cast<int>(text.size()), from, dst.data(), &length, to);
    if (rc == 0) out->assign(dst.data(), static_cast<size_t>(length));
    return rc;
  }
};

TEST_F(CharsetConverterTest, ShiftJisToUtf8AndBack) {
  CCharsetConverter* converter = Instance();
  ASSERT_NE(converter, nullptr);
  EXPECT_EQ(converter->GetState(), CCharsetConverter::kStateReady);
  std::string utf8;
  ASSERT_EQ(Convert(converter, kSjisNihongo, "Shift_JIS", "UTF-8", &utf8), 0);
  EXPECT_EQ(utf8, kUtf8Nihongo);
  std::string sjis;
  // Feeds the output of the first conversion back in, so the pair must return to the original
  // bytes.
  ASSERT_EQ(Convert(converter, utf8, "UTF-8", "Shift_JIS", &sjis), 0);
  EXPECT_EQ(sjis, kSjisNihongo);
}

TEST_F(CharsetConverterTest, CharsetsTheMailAndMessageCodeUse) {
  CCharsetConverter* converter = Instance();
  ASSERT_NE(converter, nullptr);
  // The same two characters have different bytes in GBK and Big5 but must give the same UTF-8. In
  // the ISO-2022-JP row the escape sequence ESC $ B switches to two-byte characters, "F|" is one
  // of them, and ESC ( B switches back to ASCII; the sequences themselves leave nothing in the
  // output.
  const struct {
    const char* charset;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"windows-1252", "\x80 caf\xe9", "\xe2\x82\xac caf\xc3\xa9"},
      {"ISO-8859-1", "\xe4\xf6\xfc", "\xc3\xa4\xc3\xb6\xc3\xbc"},
      {"ISO-8859-2", "\xb1", "\xc4\x85"},
      {"GBK", "\xd6\xd0\xce\xc4", "\xe4\xb8\xad\xe6\x96\x87"},
      {"Big5", "\xa4\xa4\xa4\xe5", "\xe4\xb8\xad\xe6\x96\x87"},
      {"windows-949", "\xc7\xd1", "\xed\x95\x9c"},
      {"EUC-KR", "\xc7\xd1", "\xed\x95\x9c"},
      {"ISO-2022-JP", "\x1b$BF|\x1b(B", "\xe6\x97\xa5"},
      {"UTF-8", std::string("a\0b", 3), std::string("a\0b", 3)},  // an embedded 0 survives
  };
  for (const auto& c : cases) {
    std::string utf8;
    EXPECT_EQ(Convert(converter, c.bytes, c.charset, "UTF-8", &utf8), 0) << c.charset;
    EXPECT_EQ(utf8, c.utf8) << c.charset;
  }
}

TEST_F(CharsetConverterTest, UnknownCharsetGivesMinus5AndLeavesTheDestination) {
  CCharsetConverter* converter = Instance();
  ASSERT_NE(converter, nullptr);
  orvtest::TempDir dir;
  SetDebugOption(dir.File("t.log").c_str(), 1);
  const struct {
    const char* from;
    const char* to;
    const char* label;
  } cases[] = {
      {"no-such-charset", "UTF-8", "ConvertToUnicode"},
      {"Shift_JIS", "no-such-charset", "ConvertFromUnicode"},
      {nullptr, "UTF-8", "ConvertToUnicode"},
      {"Shift_JIS", "", "ConvertFromUnicode"},
  };
  for (const auto& c : cases) {
    char dst[16];
    std::memset(dst, '#', sizeof dst);
    int length = sizeof dst;
    EXPECT_EQ(converter->Convert(kSjisNihongo.data(), 6, c.from, dst, &length, c.to), -5);
    // On failure the length still holds the capacity, so a caller must look at the result code
    // before taking it as a size.
    EXPECT_EQ(length, 16);
    EXPECT_EQ(std::string(dst, sizeof dst), std::string(16, '#'));
    EXPECT_NE(orvtest::ReadFile(dir.File("t.log")).find(std::string("ORVNotify(CCharsetConverter::") + c.label +
                                                        "):UnicodeConverter construct error, UErrorCode<"),
              std::string::npos);
  }
}

TEST_F(CharsetConverterTest, DestinationTooSmallFails) {
  CCharsetConverter* converter = Instance();
  ASSERT_NE(converter, nullptr);
  std::string out;
  // Nine bytes are needed, so each smaller capacity must fail as a whole; a shortened result is
  // not reported as success. The test asks for a code other than 0 and does not fix which one.
  for (int capacity = 0; capacity < 9; ++capacity) {
    EXPECT_NE(Convert(converter, kSjisNihongo, "Shift_JIS", "UTF-8", &out, capacity), 0) << capacity;
  }
  // Exactly the converted size fits (there is no room for a terminator).
  EXPECT_EQ(Convert(converter, kSjisNihongo, "Shift_JIS", "UTF-8", &out, 9), 0);
  EXPECT_EQ(out, kUtf8Nihongo);
  // A terminator is added when there is room.
  char dst[16];
  std::memset(dst, '#', sizeof dst);
  int length = sizeof dst;
  // A source length of -1 means that the text is measured up to its terminator. The length
  // returned leaves out the terminator added to the destination, so it is 3.
  ASSERT_EQ(converter->Convert("abc", -1, "US-ASCII", dst, &length, "UTF-8"), 0);
  EXPECT_EQ(length, 3);
  EXPECT_STREQ(dst, "abc");
}

TEST_F(CharsetConverterTest, BadArgumentsAreRefused) {
  CCharsetConverter* converter = Instance();
  ASSERT_NE(converter, nullptr);
  char dst[8];
  int length = sizeof dst;
  EXPECT_EQ(converter->Convert("a", 1, "UTF-8", nullptr, &length, "UTF-8"), -1);
  EXPECT_EQ(converter->Convert("a", 1, "UTF-8", dst, nullptr, "UTF-8"), -1);
  EXPECT_EQ(converter->Convert(nullptr, 1, "UTF-8", dst, &length, "UTF-8"), -1);
  // A negative capacity is refused like a missing pointer. The variable has to be set again before
  // the next call, since it is both input and output.
  length = -1;
  EXPECT_EQ(converter->Convert("a", 1, "UTF-8", dst, &length, "UTF-8"), -1);
  length = sizeof dst;
  // A null source is accepted when its length is zero: the call succeeds and produces nothing.
  EXPECT_EQ(converter->Convert(nullptr, 0, "UTF-8", dst, &length, "UTF-8"), 0);
  EXPECT_EQ(length, 0);
}

TEST_F(CharsetConverterTest, UnloadableLibraryGivesMinus3AndCallersFallBack) {
  orvtest::TempDir dir;
  SetDebugOption(dir.File("t.log").c_str(), 1);
  // A path inside a new and empty directory, so opening it must fail whatever ICU libraries the
  // machine has.
  const std::string missing = dir.File("libicuuc.so.72");
  setenv("ORVNOTIFY_ICU_LIBRARY", missing.c_str(), 1);
  int error = 0;
  EXPECT_EQ(CCharsetConverter::GetInstance(&error), nullptr);
  EXPECT_EQ(error, -3);
  // Built without a library name, the object takes it from the environment, as GetLibraryName
  // shows below. It stays usable after the failed load: its state says what happened, and Convert
  // returns -3 without touching the destination.
  CCharsetConverter direct(&error, 1, nullptr);
  EXPECT_EQ(error, -3);
  EXPECT_EQ(direct.GetState(), CCharsetConverter::kStateNotLoaded);
  EXPECT_STREQ(direct.GetLibraryName(), missing.c_str());
  char dst[8] = "keep";
  int length = sizeof dst;
  EXPECT_EQ(direct.Convert("abc", 3, "UTF-8", dst, &length, "UTF-8"), -3);
  // The free function goes through the singleton and passes on the same code, so its callers can
  // tell that ICU is unavailable and keep their text as it is.
  EXPECT_EQ(ConvertCharset("abc", 3, "UTF-8", dst, &length, "UTF-8"), -3);
  EXPECT_STREQ(dst, "keep");
  const std::string log = orvtest::ReadFile(dir.File("t.log"));
  EXPECT_NE(log.find("ORVNotify(CCharsetConverter::CCharsetConverter):GetModuleFileName(\""), std::string::npos);
  EXPECT_NE(log.find("ORVNotify(CCharsetConverter::CCharsetConverter):GetICUModuleFileName(\"" + missing + "\") \n"),
            std::string::npos);
  EXPECT_NE(log.find("ORVNotify(CCharsetConverter::CCharsetConverter):LoadLibrary(\"" + missing + "\") failed\n"),
            std::string::npos);
  // Once ICU can be found, the next caller loads it.
  unsetenv("ORVNOTIFY_ICU_LIBRARY");
  // No DestroyInstance is needed in between: a failed load is not kept, and the next GetInstance
  // tries again with the current environment.
  EXPECT_NE(CCharsetConverter::GetInstance(&error), nullptr);
  EXPECT_EQ(error, 0);
}

TEST_F(CharsetConverterTest, LibraryWithoutTheEntryPointsGivesMinus4) {
  orvtest::TempDir dir;
  SetDebugOption(dir.File("t.log").c_str(), 1);
  int error = 0;
  CCharsetConverter converter(&error, 1, "libicudata.so.72");  // loads, exports no converter functions
  EXPECT_EQ(error, -4);
  EXPECT_EQ(converter.GetState(), CCharsetConverter::kStateEntryMissing);
  char dst[8];
  int length = sizeof dst;
  // The constructor tells a library that cannot be loaded (-3) from one that lacks the functions
  // (-4), but Convert answers -3 in both cases. To know which it was, look at the constructor's
  // error or at GetState.
  EXPECT_EQ(converter.Convert("abc", 3, "UTF-8", dst, &length, "UTF-8"), -3);
  const std::string log = orvtest::ReadFile(dir.File("t.log"));
  EXPECT_NE(log.find("LoadLibrary(\"libicudata.so.72\") succeed\n"), std::string::npos);
  EXPECT_NE(log.find("ORVNotify(CCharsetConverter::CCharsetConverter):GetProcAddress() failed\n"), std::string::npos);
}

TEST_F(CharsetConverterTest, VersionSuffixIsFoundWhateverTheFileIsCalled) {
  CDynamicLibrary probe;
  ASSERT_TRUE(probe.Open("libicuuc.so.72")) << probe.LastError();
  const std::string realPath = probe.ResolvedPath();  // .../libicuuc.so.72.1
  ASSERT_NE(realPath.find("libicuuc.so.72"), std::string::npos) << realPath;
  // A symbolic link without any version in its name.
  orvtest::TempDir dir;
  // ICU normally exports its functions with the major version in their names, such as
  // ucnv_open_72. The real file name shows that version and this link does not, so a converter
  // that relied on the name it was given would fail on the link.
  const std::string link = dir.File("libunicodecommon.so");
  ASSERT_EQ(orvtest::RunCommand("ln -s '" + realPath + "' '" + link + "'"), 0);
  for (const std::string& name : {realPath, link}) {
    for (int binding : {1, 2, 7}) {
      int error = 99;
      CCharsetConverter converter(&error, binding, name.c_str());
      EXPECT_EQ(error, 0) << name << " binding " << binding;
      EXPECT_EQ(converter.GetBinding(), binding == 2 ? 2 : 1);
      std::string utf8;
      EXPECT_EQ(Convert(&converter, kSjisNihongo, "Shift_JIS", "UTF-8", &utf8), 0);
      EXPECT_EQ(utf8, kUtf8Nihongo);
      if (binding == 2) break;  // u_cleanup at destruction; others would reinitialise ICU lazily
    }
  }
}

TEST_F(CharsetConverterTest, SingletonIsSharedAndRecreated) {
  int error = 0;
  CCharsetConverter* first = CCharsetConverter::GetInstance(&error);
  ASSERT_NE(first, nullptr);
  // While an instance exists, the binding and library name passed here have no effect, and the
  // error is still set to 0. Once the instance is destroyed below, the old pointer must not be
  // used any more.
  EXPECT_EQ(CCharsetConverter::GetInstance(&error, 2, "ignored-when-it-exists"), first);
  EXPECT_EQ(error, 0);
  DestroyCharsetConverter();
  CreateCharsetConverter();
  CCharsetConverter* again = CCharsetConverter::GetInstance(&error);
  ASSERT_NE(again, nullptr);
  // The binding of 2 from the ignored call was not remembered; the new instance has the default.
  EXPECT_EQ(again->GetBinding(), 1);
  char dst[16];
  int length = sizeof dst;
  EXPECT_EQ(ConvertCharset(kSjisNihongo.data(), 6, "Shift_JIS", dst, &length, "UTF-8"), 0);
  EXPECT_EQ(std::string(dst, static_cast<size_t>(length)), kUtf8Nihongo);
}

TEST_F(CharsetConverterTest, TracesTheSourceUnicodeAndDestination) {
  CCharsetConverter* converter = Instance();
  ASSERT_NE(converter, nullptr);
  orvtest::TempDir dir;
  // Tracing starts after the converter was obtained, because loading the library writes traces of
  // its own and the log is compared as a whole.
  SetDebugOption(dir.File("t.log").c_str(), 3);
  char dst[8];
  int length = sizeof dst;
  ASSERT_EQ(converter->Convert("Hi", 2, "US-ASCII", dst, &length, "UTF-8"), 0);
  // The text in between is UTF-16 with the low byte first: two characters, four bytes. Printed as
  // a string it ends at the zero byte after 'H', so the trace shows <H> with a length of 4, and
  // the dump gives the full content.
  EXPECT_EQ(orvtest::ReadFile(dir.File("t.log")),
            "ORVNotify(CCharsetConverter::Convert):source=<Hi>, len=<2>\n"
            "ORVNotify(CCharsetConverter::Convert):source dumpout = < 48 69 >\n"
            "ORVNotify(CCharsetConverter::Convert):unicode=<H>, len=<4>\n"
            "ORVNotify(CCharsetConverter::Convert):unicode dumpout = < 48 00 69 00 >\n"
            "ORVNotify(CCharsetConverter::Convert):dest=<Hi>, len=<2>\n"
            "ORVNotify(CCharsetConverter::Convert):dest dumpout = < 48 69 >\n");
}

TEST_F(CharsetConverterTest, ConvertsOnSeveralThreadsAtOnce) {
  CCharsetConverter* converter = Instance();
  ASSERT_NE(converter, nullptr);
  std::vector<std::thread> threads;
  // One counter per thread, so the threads write to separate elements and need no lock. They are
  // read after the joins.
  std::vector<int> failures(6, 0);
  for (size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::string out;
        // Each thread switches direction on every round, and neighbouring threads start in
        // opposite ones, so both conversions run at the same time on the one shared converter.
        const bool forward = (i + static_cast<int>(t)) % 2 == 0;
        int rc = forward ? Convert(converter, kSjisNihongo, "Shift_JIS", "UTF-8", &out)
                         : Convert(converter, kUtf8Nihongo, "UTF-8", "Shift_JIS", &out);
        if (rc != 0 || out != (forward ? kUtf8Nihongo : kSjisNihongo)) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(6, 0));
}

TEST(CharsetLibrary, IsNotLinkedAgainstIcu) {
  // The build directory must come from the environment, and the test fails without it. If the
  // directory holds no shared library, the test is skipped instead.
  const char* binaryDir = std::getenv("ORV_BINARY_DIR");
  ASSERT_NE(binaryDir, nullptr);
  std::string library;
  orvtest::RunCommand(std::string("find '") + binaryDir + "' -name liborvnotify.so -print -quit", &library);
  while (!library.empty() && library.back() == '\n') library.pop_back();
  if (library.empty()) GTEST_SKIP() << "the shared library is not built in this tree";
  std::string dynamic;
  ASSERT_EQ(orvtest::RunCommand("readelf -d '" + library + "'", &dynamic), 0) << library;
  // Proves that readelf really listed the dynamic section. Without this check, empty or unexpected
  // output would pass the search for libicu below.
  EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos);
  EXPECT_EQ(dynamic.find("libicu"), std::string::npos) << dynamic;
}

}  // namespace

namespace {

TEST_F(CharsetConverterTest, KnowsTheNamesIcuKnows) {
  CCharsetConverter* converter = Instance();
  ASSERT_NE(converter, nullptr);
  // Includes a lower-case spelling and ANSI_X3.4-1968, another name for US-ASCII, so names are
  // looked up through ICU's aliases and not by exact spelling.
  for (const char* name : {"utf-8", "ISO-8859-1", "iso-2022-jp", "Shift_JIS", "CP850", "ANSI_X3.4-1968"})
    EXPECT_TRUE(converter->Knows(name)) << name;
  for (const char* name : {"bogus-cs", "", "utf-9"}) EXPECT_FALSE(converter->Knows(name)) << name;
  EXPECT_FALSE(CharsetNameKnown("bogus-cs"));
  EXPECT_TRUE(CharsetNameKnown("utf-8"));

  // Without ICU nothing can be told: every name passes.
  CCharsetConverter::DestroyInstance();
  // Takes effect because the instance was destroyed just before; an existing converter would go on
  // answering from the library it has already loaded.
  setenv("ORVNOTIFY_ICU_LIBRARY", "libdoes-not-exist.so", 1);
  EXPECT_TRUE(CharsetNameKnown("bogus-cs"));
}

}  // namespace
