#include "source/outbox/DeadLetter.hpp"

#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/Notification.hpp"
#include "source/outbox/OutboxWorker.hpp"
#include "source/request/RequestResolve.hpp"

int QueueDeadLetter(COutboxStore& store, const OutboxItem& dead, const std::string& configFile, long long now,
                    long long* notice, std::string* error) {
  *notice = 0;
  CNotification n;
  if (CNotification::Parse(dead.channel, dead.payload, &n, error) != 0) return 0;
  const std::string to = n.Text("dead_letter");
  if (to.empty()) return 0;
  nlohmann::json request = {{"dest", to},
                           {"title", "orvnotify: item " + std::to_string(dead.id) + " to " + dead.destination + " is dead"},
                           {"body", dead.lastText.empty() ? std::string("(no error recorded)") : dead.lastText}};
  ResolvedRequest resolved;
  if (ResolveRequest(request, configFile, &resolved, error) != 0) return ORV_OUTBOX_BAD_PAYLOAD;
  // The notice's own entry may name a dead_letter too: dropped, so that it never loops.
  nlohmann::json payload = nlohmann::json::parse(resolved.request.JsonText(false), nullptr, false);
  if (!payload.is_object()) return *error = "the dead letter notice cannot be written", ORV_OUTBOX_BAD_PAYLOAD;
  payload.erase("dead_letter");
  std::vector<OutboxItem> items;
  size_t failed = 0;
  if (int code = SubmitNotifications(store, {{resolved.request.Channel(), payload.dump(), ""}}, now, &items, &failed, error))
    return code;
  *notice = items[0].id;
  return 0;
}
