// The status page of "outbox serve": plain HTML and CSS in one document, no scripts and
// nothing loaded from elsewhere, refreshed by the browser itself. It lists the queued
// and dead items with their destination, subject, attempts, last error and next
// attempt; each has a Retry button, and the dead ones a Purge button, as POST forms that
// carry the page's csrf_token (a POST without it is refused).
#pragma once

#include <string>
#include <vector>

#include "OutboxItemView.hpp"
#include "orvnotify/orvnotify_outbox.h"

namespace cli {

struct StatusPage {
  ORV_OutboxStats stats{};
  std::vector<OutboxItemView> queued, dead;
  std::string csrfToken;
  std::string notice;  // a line after an action ("item 7 is due now")
  int refreshSeconds = 10;
};

std::string StatusPageHtml(const StatusPage& page);
// text with &, <, >, " and ' as character references.
std::string HtmlEscaped(const std::string& text);

}  // namespace cli
