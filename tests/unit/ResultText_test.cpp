// ORVNotifyResultText explains every code: listed ones, socket codes added to a family
// base, the shared reason pattern, and nonsense. Every X-macro code list gives each of
// its codes a text, and no two codes of a list (or of the family lists together) share
// a value.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frame/ResultReasons.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/orvnotify.h"
#include "source/util/net/OrvSocket.hpp"

namespace {

struct Case {
  int code;
  const char* contains;
};

TEST(ResultText, ExplainsCodesByTheirParts) {
  const Case cases[] = {
      {0, "success"},
      {-4000031, "in time"},
      {-5000028, "sending or receiving"},
      {-9000006, "resolved"},
      {-4000034, "authentication method"},
      {-8009999, "not supported"},
      {-8200404, "HTTP"},
      {-2000001, "out of memory"},
      {-11000001, "unknown"},
      {-12345, "unknown"},
      {INT_MIN, "unknown"},
  };
  for (const Case& c : cases) {
    std::string text = ORVNotifyResultText(c.code);
    EXPECT_NE(text.find(c.contains), std::string::npos) << c.code << ": " << text;
  }
}

struct Code {
  const char* name;
  int value;
  const char* text;
};
struct CodeList {
  const char* name;
  std::vector<Code> codes;
};

#define ORV_CODE(name, value, text) {#name, (value), (text)},
#define ORV_LIST(list)        \
  {                           \
#list, { list(ORV_CODE) } \
  }
// The public families, each code with an entry of its own in ORVNotifyResultText.
const CodeList kFamilyLists[] = {
    ORV_LIST(ORVNOTIFY_FRAME_CODES), ORV_LIST(ORVNOTIFY_PRINT_CODES), ORV_LIST(ORVNOTIFY_PAGER_CODES),
    ORV_LIST(ORVNOTIFY_MAIL_CODES),  ORV_LIST(ORVNOTIFY_SNMP_CODES),  ORV_LIST(ORVNOTIFY_EVENT_CODES),
    ORV_LIST(ORVNOTIFY_IM_CODES),    ORV_LIST(ORVNOTIFY_WEB_CODES),   ORV_LIST(ORVNOTIFY_SMS_CODES),
    ORV_LIST(ORVNOTIFY_WMS_CODES),
};
const CodeList kSocketCodes = ORV_LIST(ORVNOTIFY_SOCKET_CODES);
const CodeList kReasons = ORV_LIST(ORV_SHARED_REASONS);
const CodeList kSocketErrors = ORV_LIST(ORV_SOCKET_ERRORS);
#undef ORV_LIST
#undef ORV_CODE

const int kFamilyBases[] = {ORVNOTIFY_FAMILY_PRINTER, ORVNOTIFY_FAMILY_PAGER, ORVNOTIFY_FAMILY_MAIL,
                            ORVNOTIFY_FAMILY_SNMP,    ORVNOTIFY_FAMILY_EVENT, ORVNOTIFY_FAMILY_IM,
                            ORVNOTIFY_FAMILY_WEB,     ORVNOTIFY_FAMILY_WMS};

void ExpectDistinct(const std::vector<const CodeList*>& lists, const char* what) {
  std::set<int> seen;
  for (const CodeList* list : lists)
    for (const Code& c : list->codes)
      EXPECT_TRUE(seen.insert(c.value).second) << what << ": " << c.name << " " << c.value;
}

TEST(ResultText, EveryFamilyCodeHasItsOwnText) {
  for (const CodeList& list : kFamilyLists)
    for (const Code& c : list.codes) {
      EXPECT_STRNE(c.text, "") << list.name << ": " << c.name;
      EXPECT_STREQ(ORVNotifyResultText(c.value), c.text) << list.name << ": " << c.name;
    }
}

// Socket codes and shared reasons are explained on every family base.
TEST(ResultText, EverySocketCodeAndReasonIsExplainedInEveryFamily) {
  struct Part {
    const CodeList* list;
    int sign;  // socket codes are added to the base, reasons taken from it
  };
  for (Part part : {Part{&kSocketCodes, 1}, Part{&kReasons, -1}})
    for (const Code& c : part.list->codes) {
      EXPECT_STRNE(c.text, "") << part.list->name << ": " << c.name;
      for (int base : kFamilyBases)
        EXPECT_STRNE(ORVNotifyResultText(base + part.sign * c.value), "unknown result code")
            << part.list->name << ": " << c.name << " on " << base;
    }
}

// The socket's description table is made from its code list: every code has a text.
TEST(ResultText, EverySocketErrorHasItsDescription) {
  for (const Code& c : kSocketErrors.codes) {
    EXPECT_STREQ(OrvSocket::ErrorText(c.value), c.text) << c.name;
    EXPECT_GT(std::strlen(c.text), 0u) << c.name;
  }
  EXPECT_STREQ(OrvSocket::ErrorText(-17), "");  // no such code
}

TEST(ResultText, NoTwoCodesShareAValue) {
  std::vector<const CodeList*> families;
  for (const CodeList& list : kFamilyLists) families.push_back(&list);
  ExpectDistinct(families, "family codes");
  for (const CodeList* list : {&kSocketCodes, &kReasons, &kSocketErrors}) ExpectDistinct({list}, list->name);
}

TEST(Version, ExportsAnswer) {
  unsigned short minor = 0;
  GetORVNotifyVersion(nullptr, &minor);
  EXPECT_EQ(minor, ORVNOTIFY_VERSION_MINOR);
  EXPECT_STREQ(GetORVNotifyFullVersion(), ORVNOTIFY_VERSION_FULL);
}

}  // namespace
