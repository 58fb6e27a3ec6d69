#include "RequestRun.hpp"

#include <cstdio>
#include <cstdlib>

#include "ExitStatus.hpp"
#include "Invocation.hpp"
#include "RequestOptions.hpp"
#include "orvnotify/orvnotify.h"

namespace cli {

namespace {

bool g_queue = false;
long long g_ttl = -1;
std::string g_key;

const nlohmann::json& Channel(const char* name) {
  const nlohmann::json* channel = RequestChannelSchema(name);
  if (channel == nullptr) {
    std::fprintf(stderr, "orvnotify: the library has no channel '%s'\n", name);
    std::abort();
  }
  return *channel;
}

// A text that is not UTF-8 cannot be a JSON string (a message in another charset, or bytes
// a mail would refuse): it goes to the library as {"bytes": its bytes as U+0000..U+00FF}.
void CarryBytes(nlohmann::json* value) {
  if (value->is_array() || value->is_object()) {
    for (nlohmann::json& item : *value) CarryBytes(&item);
    return;
  }
  if (!value->is_string()) return;
  const std::string text = value->get<std::string>();
  try {
    (void)nlohmann::json(text).dump();
  } catch (const nlohmann::json::type_error&) {
    std::string mapped;
    for (unsigned char c : text) {
      if (c < 0x80) {
        mapped += static_cast<char>(c);
      } else {
        mapped += static_cast<char>(0xC0 | (c >> 6));
        mapped += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    *value = nlohmann::json{{"bytes", mapped}};
  }
}

}  // namespace

std::string RequestText(nlohmann::json request) {
  CarryBytes(&request);
  return request.dump();
}

std::string FieldDefault(const char* channel, const char* field) {
  for (const nlohmann::json& f : Channel(channel)["fields"])
    if (f.value("name", std::string()) == field) return f.value("default", std::string());
  return "";
}

std::vector<Option> ChannelOptions(const char* channel, const std::vector<Option>& extra,
                                   const std::vector<std::string>& leaveOut) {
  std::vector<std::string> without = leaveOut;
  without.push_back("timeout");
  std::vector<Option> table = RequestOptionTable(Channel(channel), without);
  table.insert(table.end(), extra.begin(), extra.end());
  return table;
}

int ChannelTimeout(const char* channel) {
  return static_cast<int>(std::strtol(FieldDefault(channel, "timeout").c_str(), nullptr, 10));
}

nlohmann::json ChannelRequest(const char* channel, Invocation& call, const std::vector<std::string>& leaveOut) {
  nlohmann::json request = RequestFromOptions(Channel(channel), call, "", leaveOut);
  if (ChannelTimeout(channel) > 0 && call.Options().Has("timeout")) request["timeout"] = call.TimeoutSeconds();
  return request;
}

void SetQueueMode(bool queue, long long ttlSeconds) {
  g_queue = queue;
  g_ttl = ttlSeconds;
}

bool QueueMode() { return g_queue; }

void SetQueueKey(const std::string& key) { g_key = key; }
const std::string& QueueKey() { return g_key; }

void ReadSecret(Invocation& call, nlohmann::json* request, const std::string& name, const std::string& user,
                const char* environment, bool required) {
  const std::string file = name + "_file", env = name + "_env";
  // The outbox keeps the reference, read by the worker at delivery; the submit makes a
  // file's path absolute and checks it like every file reference of a request.
  if (g_queue) return;
  if (request->contains(file)) {
    (*request)[name] = call.SecretLine((*request)[file].get<std::string>());
    request->erase(file);
    return;
  }
  if (request->contains(env)) {
    const char* value = std::getenv((*request)[env].get<std::string>().c_str());
    if (value == nullptr) throw UsageError("the environment variable " + (*request)[env].get<std::string>() + " is not set");
    (*request)[name] = value;
    request->erase(env);
    return;
  }
  if (!required) return;
  std::string option = "--" + file;
  for (char& c : option)
    if (c == '_') c = '-';
  // Invocation::Password asks on a terminal and words the refusal.
  (*request)[name] = call.Password(option.c_str() + 2, environment, user.empty() ? std::string("(none)") : user);
}

std::string RefusedDestination(const std::string& given, int rc, const nlohmann::json& answer) {
  const std::string dest = answer.is_object() ? answer.value("dest", std::string()) : std::string();
  const std::string why = answer.is_object() ? answer.value("error", std::string()) : std::string();
  return (dest.empty() ? given : dest) + ": " + (why.empty() ? std::string(ORVNotifyResultText(rc)) : why);
}

int QueueRequest(const nlohmann::json& given, const std::string& config, bool json) {
  nlohmann::json request = given;
  if (g_ttl >= 0) request["ttl"] = g_ttl;
  char* text = nullptr;
  const int resolved = ORVNotifyRequestResolve(RequestText(request).c_str(), config.c_str(),
                                               ORV_REQUEST_FOR_OUTBOX | ORV_REQUEST_OPTION_NAMES, &text);
  const nlohmann::json answer = nlohmann::json::parse(text != nullptr ? text : "{}", nullptr, false);
  ORVNotifyFreeText(text);
  if (resolved != ORV_OK) throw UsageError(answer.value("error", std::string(ORVNotifyResultText(resolved))));
  const std::string channel = answer.value("channel", std::string());
  const std::string payload = answer["request"].dump();
  long long id = 0;
  char error[512] = "";
  const ORV_OutboxRequest item{channel.c_str(), payload.c_str(), g_key.c_str()};
  const int rc = ORVOutboxSubmitBatch(nullptr, &item, 1, &id, nullptr, error, sizeof error);
  if (rc == ORV_OUTBOX_BAD_PAYLOAD || rc == ORV_OUTBOX_BAD_CHANNEL) throw UsageError(error);
  if (rc != ORV_OK && error[0] != '\0') std::fprintf(stderr, "orvnotify: outbox add: %s\n", error);
  if (rc == ORV_OK && json)
    std::printf("%s\n", nlohmann::json({{"id", id}, {"channel", channel}, {"dest", answer.value("dest", "")}}).dump().c_str());
  else if (rc == ORV_OK)
    std::printf("%lld\n", id);
  return rc;
}

nlohmann::json DeliverRequest(const nlohmann::json& request) {
  if (g_queue) {
    const int rc = QueueRequest(request, "", false);
    if (rc != ORV_OK) std::fprintf(stderr, "orvnotify: outbox add: %d %s\n", rc, ORVNotifyResultText(rc));
    throw RequestQueued{ExitStatusFor(rc)};
  }
  char* text = nullptr;
  const int rc = ORVNotifyRequestSend(RequestText(request).c_str(), nullptr, ORV_REQUEST_OPTION_NAMES, &text);
  nlohmann::json outcome = nlohmann::json::parse(text != nullptr ? text : "{}", nullptr, false);
  ORVNotifyFreeText(text);
  if (!outcome.is_object()) outcome = nlohmann::json::object();
  if (outcome.contains("error")) throw UsageError(outcome["error"].get<std::string>());
  outcome["code"] = rc;
  return outcome;
}

}  // namespace cli
