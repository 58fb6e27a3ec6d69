// Pop-up text in the receiver's code page: the charsets chosen from the locale and the
// environment, and the bytes the conversion gives.
#include "source/notify/wms/WMSCodePage.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class Env {
 public:
  Env(const char* lcAll, const char* wmsCharset) {
    Set("LC_ALL", lcAll);
    Set("ORVNOTIFY_WMS_CHARSET", wmsCharset);
  }
  ~Env() {
    unsetenv("LC_ALL");
    unsetenv("ORVNOTIFY_WMS_CHARSET");
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

 private:
  static void Set(const char* name, const char* value) {
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
};

TEST(WMSCodePage, ConvertedBytes) {
  struct Case {
    const char* lcAll;
    const char* wmsCharset;
    std::string text, wire;
  } cases[] = {
      {"C.UTF-8", nullptr, "backup finished \xC3\xBC", "backup finished \x81"},  // CP850 0x81 is u-umlaut
      {"C", nullptr, "\xC3\xBC", "\x81"},                                        // no codeset: UTF-8
      {"de_DE.ISO-8859-1", nullptr, "\xFC", "\x81"},                              // a legacy codeset
      {"C.UTF-8", "CP437", "\xC2\xA2", "\x9B"},                                   // another receiver code page
      {"C.UTF-8", nullptr, "plain ASCII", "plain ASCII"},
      {"C.UTF-8", "no-such-charset", "\xC3\xBC", "\xC3\xBC"},                     // unknown: sent as it is
  };
  for (const Case& c : cases) {
    Env env(c.lcAll, c.wmsCharset);
    EXPECT_EQ(ToReceiverCodePage(c.text.data(), static_cast<unsigned>(c.text.size())), c.wire) << c.lcAll << " " << c.text;
  }
}

TEST(WMSCodePage, Charsets) {
  {
    Env env("C", nullptr);
    EXPECT_EQ(WMSCallerCharset(), "UTF-8");
    EXPECT_EQ(WMSReceiverCharset(), "CP850");
  }
  Env env("C.UTF-8", "CP852");
  EXPECT_EQ(WMSCallerCharset(), "UTF-8");
  EXPECT_EQ(WMSReceiverCharset(), "CP852");
}

}  // namespace
