// Items for "outbox serve"; see OutboxItemView.hpp.
#include "OutboxGroup.hpp"
#include "OutboxItemView.hpp"


#include "Json.hpp"
#include "source/outbox/JsonText.hpp"
#include "source/outbox/OutboxJson.hpp"

namespace cli {

namespace {

// Field names whose values are (or point at) secrets, or carry them (header lines such
// as Authorization).
bool SecretLike(const std::string& name) {
  for (const char* word : {"password", "secret", "token", "key", "header", "auth"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

void Summarise(const std::string& payload, OutboxItemView* view) {
  CJsonValue root;
  std::string error;
  if (!CJsonValue::Parse(payload, &root, &error) || root.GetKind() != CJsonValue::kObject) {
    view->maskedPayload = "{}";
    return;
  }
  std::string masked = "{";
  for (const auto& member : root.Members()) {
    const std::string value = SecretLike(member.first) && member.first != "auth" ? "\"***\"" : JsonText(member.second);
    masked += (masked.size() > 1 ? "," : "") + JsonQuoted(member.first) + ":" + MaskCredentials(value);
  }
  view->maskedPayload = masked + "}";
  for (const char* field : {"subject", "message", "path"}) {
    const CJsonValue* value = root.Find(field);
    if (value == nullptr) continue;
    const std::string text = value->IsString() ? value->Text() : value->Items().empty() ? "" : value->Items()[0].Text();
    view->subject = text.size() > 80 ? text.substr(0, 77) + "..." : text;
    break;
  }
}

int Collect(void* context, const ORV_OutboxItem* item) {
  OutboxItemView view;
  view.id = item->id;
  view.created = item->created;
  view.nextAttempt = item->nextAttempt;
  view.expires = item->expires;
  view.channel = item->channel;
  view.destination = MaskCredentials(item->destination);
  view.state = item->state;
  view.lastText = MaskCredentials(item->lastText);
  view.history = MaskCredentials(item->history);
  view.attempts = item->attempts;
  view.lastCode = item->lastCode;
  Summarise(item->payload, &view);
  static_cast<std::vector<OutboxItemView>*>(context)->push_back(std::move(view));
  return 0;
}

}  // namespace

int ListItemViews(const char* state, std::vector<OutboxItemView>* items) {
  items->clear();
  return ORVOutboxList(nullptr, state, Collect, items);
}

std::string MaskCredentials(const std::string& text) {
  std::string out = text;
  for (size_t scheme = out.find("://"); scheme != std::string::npos; scheme = out.find("://", scheme + 3)) {
    const size_t start = scheme + 3;
    const size_t end = out.find_first_of("/?#\" \n", start);
    const size_t at = out.find('@', start);
    if (at != std::string::npos && (end == std::string::npos || at < end)) out.replace(start, at - start, "***");
  }
  return out;
}

std::string ItemsJson(const std::vector<OutboxItemView>& items) {
  std::string out = "[";
  for (const OutboxItemView& item : items) {
    JsonObject o;
    o.Add("id", item.id);
    o.Add("created", OutboxTime(item.created));
    o.Add("channel", item.channel);
    o.Add("destination", item.destination);
    o.Add("state", item.state);
    o.Add("attempts", item.attempts);
    o.Add("next_attempt", OutboxTime(item.nextAttempt));
    o.Add("expires", OutboxTime(item.expires));
    o.Add("subject", item.subject);
    o.Add("last_code", item.lastCode);
    o.Add("last_text", item.lastText);
    o.Add("history", item.history);
    std::string text = o.Text();
    // The notification's fields as an object of their own.
    text.insert(text.size() - 1, ",\"notification\":" + item.maskedPayload);
    out += (out.size() > 1 ? ",\n" : "") + text;
  }
  return out + "]\n";
}

}  // namespace cli
