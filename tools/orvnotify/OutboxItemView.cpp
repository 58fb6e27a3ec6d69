// Items for "outbox serve"; see OutboxItemView.hpp.
#include "OutboxGroup.hpp"
#include "OutboxItemView.hpp"


#include "Json.hpp"
#include "RequestOptions.hpp"
#include "orvnotify/orvnotify.h"

namespace cli {

namespace {

void Summarise(const ORV_OutboxItem* item, OutboxItemView* view) {
  const ShownRequest shown = ShowRequest(item->channel, item->payload);
  view->maskedPayload = shown.request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  view->subject = shown.title.size() > 80 ? shown.title.substr(0, 77) + "..." : shown.title;
  view->dest = shown.url;
}

}  // namespace

ShownRequest ShowRequest(const std::string& channel, const std::string& payload) {
  ShownRequest shown;
  nlohmann::json stored = nlohmann::json::parse(payload, nullptr, false);
  if (!stored.is_object()) return shown;
  stored["channel"] = channel;
  char* text = nullptr;
  const int rc = ORVNotifyRequestResolve(stored.dump().c_str(), nullptr, ORV_REQUEST_MASKED, &text);
  const nlohmann::json answer = nlohmann::json::parse(text != nullptr ? text : "{}", nullptr, false);
  ORVNotifyFreeText(text);
  if (rc != ORV_OK || !answer.is_object()) return shown;
  shown.request = answer["request"];
  shown.url = answer.value("url", std::string());
  const nlohmann::json* schema = RequestChannelSchema(channel);
  const std::string titleField = schema != nullptr ? schema->value("title", std::string()) : "";
  const std::string bodyField = schema != nullptr ? schema->value("body", std::string()) : "";
  const nlohmann::json& r = shown.request;
  if (!titleField.empty() && r.contains(titleField) && r[titleField].is_string()) {
    shown.title = r[titleField];
  } else if (!bodyField.empty() && r.contains(bodyField)) {
    const nlohmann::json& body = r[bodyField];
    shown.title = body.is_string() ? body.get<std::string>()
                  : body.is_array() && !body.empty() && body[0].is_string() ? body[0].get<std::string>()
                                                                             : "";
    shown.title = shown.title.substr(0, shown.title.find('\n'));
  }
  return shown;
}

namespace {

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
  Summarise(item, &view);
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
    o.Add("dest", item.dest);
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
