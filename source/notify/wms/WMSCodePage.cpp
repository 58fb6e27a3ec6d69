// Pop-up text conversion into the receiver's code page (see WMSCodePage.hpp).
#include "source/notify/wms/WMSCodePage.hpp"

#include <strings.h>

#include <cstdlib>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "source/platform/Locale.hpp"
#include "source/util/text/CharsetConverter.hpp"

namespace {

const char kDefaultReceiverCharset[] = "CP850";

}  // namespace

std::string WMSCallerCharset() {
  // ANSI_X3.4-1968 is another name for ASCII. ASCII text reads the same as UTF-8, so the
  // substitution changes nothing for it and lets other characters through.
  std::string codeset = LocaleCodeset();
  if (codeset.empty() || strcasecmp(codeset.c_str(), "ANSI_X3.4-1968") == 0 ||
      strcasecmp(codeset.c_str(), "US-ASCII") == 0)
    return "UTF-8";
  return codeset;
}

std::string WMSReceiverCharset() {
  const char* chosen = std::getenv("ORVNOTIFY_WMS_CHARSET");
  // A variable that is set but empty counts as unset.
  return chosen != nullptr && *chosen != '\0' ? chosen : kDefaultReceiverCharset;
}

std::string ToReceiverCodePage(const char* text, unsigned length) {
  const std::string from = WMSCallerCharset(), to = WMSReceiverCharset();
  // Room for a double-byte code page receiving single-byte text.
  std::vector<char> converted(2 * static_cast<size_t>(length) + 16);
  // Goes in as the buffer's capacity and comes back as the number of bytes written; 10 bytes of
  // text get room for 36.
  int produced = static_cast<int>(converted.size());
  int rc = ConvertCharset(text, static_cast<int>(length), from.c_str(), converted.data(), &produced, to.c_str());
  if (rc != 0) {
    DebugTrace(ORV_TRACE_WARN, "CWMSSenderImpl::SendMessage", "text not converted from %s to %s (%d), sent as it is\n",
               from.c_str(), to.c_str(), rc);
    return std::string(text, length);
  }
  // Built from the count, so the result does not depend on a terminating zero.
  return std::string(converted.data(), static_cast<size_t>(produced));
}
