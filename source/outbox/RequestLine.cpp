// Reads a request that names its channel; see RequestLine.hpp.
#include "source/outbox/RequestLine.hpp"

#include "source/outbox/JsonText.hpp"
#include "source/outbox/OutboxJson.hpp"

namespace {

// The channel's field that a request's "body" (or "title") fills.
std::string FieldFor(const std::string& channel, const std::string& member) {
  // The choice depends on the channel: a "web" body becomes "post", while a "mail" body, like that
  // of any other channel, becomes "message".
  if (member == "body") return channel == "web" ? "post" : "message";
  // For a channel other than "mail", "title" falls through and keeps its own name.
  if (member == "title" && channel == "mail") return "subject";
  return member;
}

}  // namespace

bool ParseRequestLine(const std::string& line, OutboxRequest* request, std::string* error) {
  CJsonValue root;
  std::string reason;
  if (!CJsonValue::Parse(line, &root, &reason)) return *error = "not JSON: " + reason, false;
  if (root.GetKind() != CJsonValue::kObject) return *error = "a request is a JSON object", false;
  const CJsonValue* channel = root.Find("channel");
  if (channel == nullptr || !channel->IsString())
    return *error = root.Find("dest") != nullptr ? "\"dest\" is not known here yet: give \"channel\" and its fields"
                                                 : "\"channel\" is missing",
           false;
  *request = OutboxRequest();
  // Set before the loop because FieldFor needs it for each member, so "channel" may stand anywhere
  // in the line, even after "body".
  request->channel = channel->Text();
  std::string fields;
  for (const auto& member : root.Members()) {
    if (member.first == "channel") continue;
    // The key goes into the request and stays out of the payload. It may be absent, but an empty
    // or non-string one rejects the line.
    if (member.first == "key") {
      if (!member.second.IsString() || member.second.Text().empty())
        return *error = "\"key\" must be a non-empty string", false;
      request->key = member.second.Text();
      continue;
    }
    // For channel "mail", a title "Hi" adds "subject":"Hi" here. The comma is written only once
    // fields holds something, so a request with just a channel ends as {}.
    fields += (fields.empty() ? "" : ",") + JsonQuoted(FieldFor(request->channel, member.first)) + ":" +
              JsonText(member.second);
  }
  request->payload = "{" + fields + "}";
  return true;
}
