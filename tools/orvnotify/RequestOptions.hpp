// The command line of a channel's request, read from the library's request tables
// (ORVNotifyRequestSchema): each field is an option (--proxy-host HOST), a secret field
// --NAME-file FILE and --NAME-env VARIABLE, an operand field takes the operands in table
// order ("-" reads standard input). The same table serves the direct command, 'outbox add
// CHANNEL' and the help texts.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "Options.hpp"

namespace cli {

class Invocation;

// The schema's channel of name (an alias gives its channel and *presets), or null.
const nlohmann::json* RequestChannelSchema(const std::string& name, std::string* presets = nullptr);
const nlohmann::json& RequestSchema();

// The channel's options; without the ones named in leaveOut (a command that reads them
// its own way).
std::vector<Option> RequestOptionTable(const nlohmann::json& channel, const std::vector<std::string>& leaveOut = {});

// {"channel": NAME, keys...} from the options and operands of call. HOST[:PORT] values
// carry the port of "port" unless --port is given. UsageError for more operands than the
// channel takes.
// Fields in leaveOut are not read (the command reads their options its own way).
nlohmann::json RequestFromOptions(const nlohmann::json& channel, Invocation& call, const std::string& presets = "",
                                  const std::vector<std::string>& leaveOut = {});

}  // namespace cli
