// What every channel command shares: its options from the channel's request table, the
// request read from the command line, the secrets it needs read (a file, an environment
// variable or a prompt on the terminal), and one delivery through the library.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Options.hpp"

namespace cli {

class Invocation;

// The channel's options (without its timeout, which is the common --timeout), then extra.
// leaveOut: fields the command reads its own way (with an option of the same name in extra).
std::vector<Option> ChannelOptions(const char* channel, const std::vector<Option>& extra = {},
                                   const std::vector<std::string>& leaveOut = {});
// The default of the channel's timeout in seconds; 0 when it has none.
int ChannelTimeout(const char* channel);

// The request of the command line: the channel's keys, --timeout as its timeout.
nlohmann::json ChannelRequest(const char* channel, Invocation& call, const std::vector<std::string>& leaveOut = {});

// Reads the secret name of request for delivery: NAME_file's first line ("-": standard
// input; UsageError "cannot read FILE"), else NAME_env's variable, else the channel's own
// environment variable, else, for user, a prompt without echo on a terminal. required:
// without any of these a UsageError. The value travels inline to the library and is
// never shown.
void ReadSecret(Invocation& call, nlohmann::json* request, const std::string& name, const std::string& user,
                const char* environment, bool required);

// Resolves and delivers request; a request the channel refuses is a UsageError with its
// reason. The outcome: {"code", "status", "detail", "answer", "partial"}.
// In queue mode ('outbox add CHANNEL' runs the channel's own command) the request goes
// to the outbox instead: its id is printed and RequestQueued is thrown with the status.
nlohmann::json DeliverRequest(const nlohmann::json& request);

struct RequestQueued {
  int status;
};
// ttlSeconds < 0: no --ttl given.
void SetQueueMode(bool queue, long long ttlSeconds = -1);
bool QueueMode();
// The idempotency key of the items queued next ("" for none): a second submit with the
// same key queues nothing and prints the first item's id.
void SetQueueKey(const std::string& key);
const std::string& QueueKey();
// Queues one resolved request form ({"dest": ...} or {"channel": ...}); prints its id (or
// with json one object). Returns the outbox's code. A refused request is a UsageError.
int QueueRequest(const nlohmann::json& request, const std::string& config, bool json);

// request as the JSON text the library's request calls take; a text that is not UTF-8
// travels as {"bytes": ...} (the library reads it back byte for byte).
std::string RequestText(nlohmann::json request);

// The usage error of a destination the library refused: "DEST: why", DEST as its answer
// names it (masked), given when the answer names none.
std::string RefusedDestination(const std::string& given, int rc, const nlohmann::json& answer);

// The field's --help text, or "" (the description of a command names defaults from it).
std::string FieldDefault(const char* channel, const char* field);

}  // namespace cli
