// Reads one line of a batch into the request it describes; see RequestLine.hpp.
#include "source/outbox/RequestLine.hpp"

#include <nlohmann/json.hpp>

#include "source/request/RequestResolve.hpp"
#include "source/request/RequestText.hpp"

bool ParseRequestLine(const std::string& line, OutboxRequest* request, std::string* error) {
  nlohmann::json root;
  if (!request_text::ParseJson(line, &root, error)) return false;
  if (!root.is_object()) return *error = "a request is a JSON object", false;
  *request = OutboxRequest();
  if (root.contains("key")) {
    if (!root["key"].is_string() || root["key"].get<std::string>().empty())
      return *error = "\"key\" must be a non-empty string", false;
    request->key = root["key"].get<std::string>();
    root.erase("key");
  }
  // A destination (URL or configured name) or a channel with its keys, as send takes them.
  ResolvedRequest resolved;
  if (ResolveRequest(root, "", &resolved, error) != 0) return false;
  std::string secret;
  if (resolved.request.HasInlineSecret(&secret))
    return *error = "\"" + secret + "\" is not kept in the outbox: give \"" + secret + "_file\" or \"" + secret + "_env\"",
           false;
  request->channel = resolved.request.Channel();
  request->payload = resolved.request.JsonText(false);
  if (request->payload.empty()) return *error = "a text of the request is not valid UTF-8", false;
  return true;
}
