// The C exports of requests and destinations (orvnotify_send.h).
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "frame/ExportEdge.hpp"
#include "orvnotify/orvnotify.h"
#include "source/request/DestinationConfig.hpp"
#include "source/request/RequestResolve.hpp"
#include "source/request/RequestSchema.hpp"
#include "source/request/RequestText.hpp"
#include "source/request/UrlScheme.hpp"

namespace {

// A malloc'ed copy for the caller (ORVNotifyFreeText releases it).
void Give(const nlohmann::json& value, char** out) {
  if (out == nullptr) return;
  // The replace handler swaps bytes that are not UTF-8 for U+FFFD. With the default handler, dump
  // would throw on such bytes, for example in an answer a peer sent.
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  *out = static_cast<char*>(std::malloc(text.size() + 1));
  // When malloc fails, *out is left null, so a caller must test the pointer even when the result
  // code is 0.
  if (*out != nullptr) std::memcpy(*out, text.c_str(), text.size() + 1);
}

int Resolve(const char* text, const char* config, int flags, ResolvedRequest* resolved, std::string* error) {
  if (text == nullptr) return *error = "the request is missing", ORV_DEST_BAD_ARGUMENT;
  nlohmann::json request;
  if (!request_text::ParseJson(text, &request, error)) return ORV_DEST_BAD_JSON;
  // The flag only changes how error texts spell a field, "--proxy-host" or "proxy_host"; the JSON
  // is read the same way.
  const auto style = (flags & ORV_REQUEST_OPTION_NAMES) != 0 ? CRequest::KeyStyle::kOption : CRequest::KeyStyle::kKey;
  return ResolveRequest(request, config != nullptr ? config : "", resolved, error, style);
}

int Send(const char* text, const char* config, int flags, char** outcome) {
  // Cleared before any work, so a call that ends early leaves the caller a null pointer and not a
  // stale one.
  if (outcome != nullptr) *outcome = nullptr;
  ResolvedRequest resolved;
  std::string error;
  nlohmann::json result = nlohmann::json::object();
  int rc = Resolve(text, config, flags, &resolved, &error);
  DeliveryOutcome delivery;
  if (rc == 0) {
    resolved.request.Deliver(DeliveryContext(), &delivery);
    // From here the delivery's own code is the result, so a nonzero return may come from resolving
    // or from the channel. An "error" member marks the first case, "status" and "detail" the
    // second.
    rc = delivery.code;
    result["status"] = delivery.status;
    result["detail"] = delivery.detail;
    result["answer"] = delivery.answer;
    result["partial"] = delivery.partial;
    // Whole seconds, rounded up: never earlier than the peer asked.
    if (delivery.retryAfterMs > 0) result["retry_after_s"] = (delivery.retryAfterMs + 999) / 1000;
  } else {
    result["error"] = error;
  }
  result["code"] = rc;
  result["text"] = ORVNotifyResultText(rc);
  // ResolveRequest sets the label before its later checks, so a failed request can still name its
  // destination here; it is empty when the failure came earlier.
  result["dest"] = resolved.label;
  Give(result, outcome);
  return rc;
}

}  // namespace

extern "C" ORVNOTIFY_API const char* ORVNotifyRequestSchema(void) {
  // The pointer leads into a static string that lives as long as the process; it did not come from
  // malloc and must not go to ORVNotifyFreeText.
  return ExportEdge("{}", [] { return RequestSchemaJson().c_str(); });
}

extern "C" ORVNOTIFY_API int ORVNotifyRequestResolve(const char* text, const char* config, int flags, char** out) {
  return ExportEdge(ORV_DEST_NO_MEMORY, ORV_DEST_BAD_JSON, [&] {
    if (out != nullptr) *out = nullptr;
    ResolvedRequest resolved;
    std::string error, secret;
    int rc = Resolve(text, config, flags, &resolved, &error);
    // Tested only for a request that resolved, and before the JSON is built, so a refused request
    // yields an error object with the name of the field and not its value.
    if (rc == 0 && (flags & ORV_REQUEST_FOR_OUTBOX) != 0 && resolved.request.HasInlineSecret(&secret)) {
      error = "the outbox keeps no secret: give " + secret + "_file or " + secret + "_env instead of " + secret +
              " written inline";
      rc = ORV_DEST_INLINE_SECRET;
    }
    nlohmann::json result = nlohmann::json::object();
    nlohmann::json keys;
    // ToJson can fail too, on text that is not UTF-8, which is why rc is tested again below
    // instead of in an else branch.
    if (rc == 0) rc = resolved.request.ToJson((flags & ORV_REQUEST_MASKED) != 0, false, &keys, &error);
    if (rc != 0) {
      result["error"] = error;
      result["dest"] = resolved.label;
    } else {
      result["channel"] = resolved.request.Channel();
      result["dest"] = resolved.label;
      result["destination"] = resolved.request.Destination();
      // The false argument asks for the same masked form that ResolveRequest uses for labels,
      // whatever ORV_REQUEST_MASKED says about the keys.
      result["url"] = UrlFromRequest(resolved.request, false);
      result["request"] = keys;
    }
    Give(result, out);
    return rc;
  });
}

extern "C" ORVNOTIFY_API int ORVNotifyRequestSend(const char* text, const char* config, int flags, char** outcome) {
  return ExportEdge(ORV_DEST_NO_MEMORY, ORV_DEST_BAD_JSON, [&] { return Send(text, config, flags, outcome); });
}

extern "C" ORVNOTIFY_API int ORVNotifyConfigDestinations(const char* config, const char* tag, char** out) {
  return ExportEdge(ORV_DEST_NO_MEMORY, ORV_DEST_CONFIG, [&] {
    if (out != nullptr) *out = nullptr;
    std::vector<ConfiguredDestination> all;
    std::string error;
    const std::string path = DestinationConfigPath(config != nullptr ? config : "");
    // The second argument is true only when the caller named a file; null and "" both leave the
    // choice of path to DestinationConfigPath.
    const int rc = ReadDestinationConfig(path, config != nullptr && *config != '\0', &all, &error);
    nlohmann::json result = nlohmann::json::array();
    if (rc != 0) {
      // A failure gives an object with "error" where success gives an array, so a reader can tell
      // them apart by type as well as by the code.
      Give(nlohmann::json{{"error", error}}, out);
      return rc;
    }
    for (const ConfiguredDestination& d : all) {
      // A null tag lists all destinations. Otherwise one equal tag is enough: an entry tagged
      // "ops" and "night" is listed for "night".
      bool tagged = tag == nullptr;
      for (const std::string& t : d.tags) tagged = tagged || t == tag;
      if (tagged) result.push_back({{"name", d.name}, {"url", MaskUrlPassword(d.url)}, {"tags", d.tags}});
    }
    Give(result, out);
    return 0;
  });
}

extern "C" ORVNOTIFY_API void ORVNotifyFreeText(char* text) { std::free(text); }

extern "C" ORVNOTIFY_API int ORVNotifySendURL(const char* destination, const char* title, const char* body) {
  return ExportEdge(ORV_DEST_NO_MEMORY, ORV_DEST_BAD_ARGUMENT, [&] {
    if (destination == nullptr || *destination == '\0') return static_cast<int>(ORV_DEST_BAD_ARGUMENT);
    nlohmann::json request = {{"dest", destination}, {"title", title != nullptr ? title : ""},
                              {"body", body != nullptr ? body : ""}};
    // Checked before the dump below, whose default handler throws on bytes that are not UTF-8;
    // this way the caller gets ORV_DEST_BAD_TEXT.
    for (const char* text : {destination, title, body})
      if (text != nullptr && !request_text::IsUtf8(text)) return static_cast<int>(ORV_DEST_BAD_TEXT);
    // Goes through JSON text so that a URL call takes the same path as the other sends. A null
    // title or body has become "", which ApplyMessage treats as not given.
    return Send(request.dump().c_str(), nullptr, 0, nullptr);
  });
}

extern "C" ORVNOTIFY_API int ORVNotifySendJSON(const char* request) {
  return ExportEdge(ORV_DEST_NO_MEMORY, ORV_DEST_BAD_ARGUMENT, [&] { return Send(request, nullptr, 0, nullptr); });
}
