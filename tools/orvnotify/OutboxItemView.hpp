// An outbox item as "outbox serve" shows it: copied out of the listing, with what the
// page shows of its notification (a subject or the start of its text) and its fields
// with secrets and credentials masked.
#pragma once

#include <string>
#include <vector>

#include "orvnotify/orvnotify_outbox.h"

namespace cli {

struct OutboxItemView {
  long long id = 0, created = 0, nextAttempt = 0, expires = 0;
  std::string channel, destination, state, lastText, history;
  int attempts = 0, lastCode = 0;
  std::string subject;        // the mail's subject, else the start of the message or path
  std::string maskedPayload;  // the notification's JSON, secret-like fields as "***"
};

// The items in state ("" all), oldest first; 0 or the listing's code.
int ListItemViews(const char* state, std::vector<OutboxItemView>* items);
// userinfo in a URL ("scheme://user:secret@host") as "***".
std::string MaskCredentials(const std::string& text);
// The items as a JSON array (for /api/items).
std::string ItemsJson(const std::vector<OutboxItemView>& items);

}  // namespace cli
