// An outbox item as "outbox serve" shows it: copied out of the listing, with what the
// page shows of its notification (a subject or the start of its text) and its fields
// with secrets and credentials masked.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify_outbox.h"

namespace cli {

struct OutboxItemView {
  long long id = 0, created = 0, nextAttempt = 0, expires = 0;
  std::string channel, destination, state, lastText, history;
  std::string dest;           // the destination's URL (masked) where its channel has one
  int attempts = 0, lastCode = 0;
  std::string subject;        // the mail's subject, else the start of the message or path
  std::string maskedPayload;  // the request's JSON, its secrets masked
};

// A stored request as a listing shows it: its keys with the secrets masked (the request
// table says which are secret), its URL where its channel has a scheme (masked), and its
// title (a mail's subject, else the first line of its body).
struct ShownRequest {
  nlohmann::json request = nlohmann::json::object();
  std::string url, title;
};
ShownRequest ShowRequest(const std::string& channel, const std::string& payload);

// The items in state ("" all), oldest first; 0 or the listing's code.
int ListItemViews(const char* state, std::vector<OutboxItemView>* items);
// userinfo in a URL ("scheme://user:secret@host") as "***".
std::string MaskCredentials(const std::string& text);
// The items as a JSON array (for /api/items).
std::string ItemsJson(const std::vector<OutboxItemView>& items);

}  // namespace cli
