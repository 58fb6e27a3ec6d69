// Builds an outbox item's JSON object from a channel's command line: each option given
// becomes the field of its name (a repeated one an array), the operands become the
// fields the channel names them by, and HOST:PORT forms are split as the channel's own
// command splits them.
#include "OutboxPayload.hpp"

#include <cstdlib>
#include <cstring>

#include "HostPort.hpp"
#include "Json.hpp"

namespace cli {

namespace {

// What a channel's operands are called in its notification.
struct OperandFields {
  const char* channel;
  const char* first;  // the first operand
  const char* rest;   // the second one (page), or every further one (a list: trap)
  size_t most;
};
const OperandFields kOperands[] = {
    {"mail", "message", nullptr, 1}, {"web", "path", nullptr, 1},     {"trap", "message", "message", 50},
    {"trap2", "message", nullptr, 1}, {"popup", "message", nullptr, 1}, {"page", "phone", "message", 2},
    {"event", "message", nullptr, 1}, {"im", "message", nullptr, 1},
};

// Options of the front end itself, never part of a notification.
const char* const kFrontEndOptions[] = {"verbose", "trace", "level", "json", "quiet", "help"};

// Options whose HOST[:PORT] value carries the port of the field "port".
const char* const kHostPortOptions[] = {"server"};

bool IsFrontEndOption(const std::string& name) {
  for (const char* option : kFrontEndOptions)
    if (name == option) return true;
  return false;
}

bool IsHostPortOption(const std::string& name) {
  for (const char* option : kHostPortOptions)
    if (name == option) return true;
  return false;
}

class PayloadWriter {
 public:
  void Field(const std::string& name, const std::vector<std::string>& values, bool list) {
    if (values.empty()) return;
    // The outbox keeps UTF-8 text: other bytes would be replaced, and the message changed,
    // where direct delivery refuses them (ORV_MAIL_BAD_TEXT).
    for (const std::string& value : values)
      if (!IsUtf8(value)) throw UsageError("the " + name + " text is not valid UTF-8");
    m_text += (m_text.empty() ? "" : ",") + JsonString(name) + ":";
    if (!list && values.size() == 1) {
      m_text += JsonString(values[0]);
      return;
    }
    m_text += "[";
    for (size_t i = 0; i < values.size(); ++i) m_text += (i == 0 ? "" : ",") + JsonString(values[i]);
    m_text += "]";
  }
  std::string Text() const { return "{" + m_text + "}"; }

 private:
  std::string m_text;
};

}  // namespace

std::vector<Option> OutboxAddOptions() {
  return {{"ttl", 0, "S", "give up after S seconds (default 86400)"},
          {"password-env", 0, "NAME", "the password is in the environment variable NAME of the worker"},
          {"proxy-password-env", 0, "NAME", "the proxy password is in the environment variable NAME"}};
}

std::string OutboxPayload(const Command& channel, Invocation& call) {
  const Args& args = call.Options();
  PayloadWriter payload;
  std::vector<std::string> names;
  for (const Option& option : channel.options) names.push_back(option.name);
  for (const Option& option : OutboxAddOptions()) names.push_back(option.name);
  // --timeout is common to the network commands; web and IM notifications keep one.
  if (std::strcmp(channel.name, "web") == 0 || std::strcmp(channel.name, "im") == 0) names.push_back("timeout");
  bool portGiven = args.Has("port");
  for (const std::string& name : names) {
    if (IsFrontEndOption(name) || !args.Has(name)) continue;
    std::vector<std::string> values = args.All(name);
    if (IsHostPortOption(name)) {
      const HostPort hostPort = ParseHostPort(values.back(), "--" + name);
      values = {hostPort.host};
      if (hostPort.port != 0 && !portGiven) {
        payload.Field("port", {std::to_string(hostPort.port)}, false);
        portGiven = true;
      }
    }
    payload.Field(name, values, false);
  }
  // A login without a password file keeps the command's own variable as the reference.
  const char* variable = std::strcmp(channel.name, "mail") == 0 && args.Has("user") ? "ORVNOTIFY_MAIL_PASSWORD"
                         : std::strcmp(channel.name, "im") == 0                     ? "ORVNOTIFY_IM_PASSWORD"
                                                                                     : nullptr;
  if (variable != nullptr && !args.Has("password-file") && !args.Has("password-env") && std::getenv(variable) != nullptr)
    payload.Field("password-env", {variable}, false);

  // Standard input is the adder's, not the worker's at delivery time.
  if (std::strcmp(channel.name, "mail") == 0 && args.Get("oauth-token-file") == "-")
    throw UsageError("--oauth-token-file - cannot be kept in the outbox: name a file");

  const std::vector<std::string>& operands = args.Operands();
  for (const OperandFields& fields : kOperands) {
    if (std::strcmp(fields.channel, channel.name) != 0) continue;
    if (operands.size() > fields.most) throw UsageError("too many operands for " + std::string(channel.name));
    std::vector<std::string> first, rest;
    for (size_t i = 0; i < operands.size(); ++i) (i == 0 ? first : rest).push_back(call.Message(operands[i]));
    const bool list = fields.rest != nullptr && std::strcmp(fields.first, fields.rest) == 0;
    if (list) first.insert(first.end(), rest.begin(), rest.end());
    payload.Field(fields.first, first, list);
    if (!list && fields.rest != nullptr) payload.Field(fields.rest, rest, false);
  }
  return payload.Text();
}

}  // namespace cli
