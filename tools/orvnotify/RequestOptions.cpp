#include "RequestOptions.hpp"

#include <unistd.h>

#include <algorithm>
#include <deque>

#include "HostPort.hpp"
#include "Invocation.hpp"
#include "orvnotify/orvnotify_send.h"

namespace cli {

namespace {

// Option rows point at their texts: these live as long as the program.
const char* Keep(const std::string& text) {
  static std::deque<std::string> texts;
  texts.push_back(text);
  return texts.back().c_str();
}

std::string Dashed(std::string name) {
  for (char& c : name)
    if (c == '_') c = '-';
  return name;
}

std::string Str(const nlohmann::json& row, const char* key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool Bool(const nlohmann::json& row, const char* key) { return row.value(key, false); }

}  // namespace

const nlohmann::json& RequestSchema() {
  static const nlohmann::json schema = nlohmann::json::parse(ORVNotifyRequestSchema(), nullptr, false);
  return schema;
}

const nlohmann::json* RequestChannelSchema(const std::string& name, std::string* presets) {
  const nlohmann::json& schema = RequestSchema();
  if (!schema.is_object()) return nullptr;
  for (const nlohmann::json& alias : schema["aliases"])
    if (Str(alias, "name") == name) {
      if (presets != nullptr) *presets = Str(alias, "presets");
      return RequestChannelSchema(Str(alias, "channel"));
    }
  for (const nlohmann::json& channel : schema["channels"])
    if (Str(channel, "name") == name) return &channel;
  return nullptr;
}

std::vector<Option> RequestOptionTable(const nlohmann::json& channel, const std::vector<std::string>& leaveOut) {
  std::vector<Option> table;
  for (const nlohmann::json& f : channel["fields"]) {
    const std::string name = Str(f, "name");
    if (Bool(f, "hidden") || std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
    const std::string shortName = Str(f, "short");
    const std::string help = Str(f, "help");
    if (Bool(f, "secret")) {
      const std::string environment = Str(f, "default");
      table.push_back({Keep(Dashed(name) + "-file"), 0, "FILE",
                       Keep(help + ": the first line of FILE (- reads standard input)" +
                            (environment.empty() ? std::string() : ";\nelse " + environment + ", else asked for on a terminal"))});
      table.push_back({Keep(Dashed(name) + "-env"), 0, "NAME", Keep("the same, from the environment variable NAME")});
      continue;
    }
    const bool flag = Str(f, "kind") == "flag";
    std::string value = Str(f, "value").empty() ? "VALUE" : Str(f, "value");
    // A choice whose value may be left out names its words: "[starttls|implicit|none]".
    if (value[0] == '[') value = "[" + Str(f, "choices") + "]";
    table.push_back({Keep(Dashed(name)), shortName.empty() ? '\0' : shortName[0], flag ? nullptr : Keep(value),
                     Keep(help)});
  }
  return table;
}

nlohmann::json RequestFromOptions(const nlohmann::json& channel, Invocation& call, const std::string& presets,
                                  const std::vector<std::string>& leaveOut) {
  const Args& args = call.Options();
  nlohmann::json request = {{"channel", Str(channel, "name")}};
  auto has = [&](const std::string& name) {
    for (const nlohmann::json& f : channel["fields"])
      if (Str(f, "name") == name) return true;
    return false;
  };
  std::string rest = presets;
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string pair = rest.substr(0, amp);
    rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
    const size_t eq = pair.find('=');
    request[pair.substr(0, eq)] = eq == std::string::npos ? "1" : pair.substr(eq + 1);
  }
  std::vector<std::string> operands = args.Operands();
  size_t next = 0;
  for (const nlohmann::json& f : channel["fields"]) {
    const std::string name = Str(f, "name"), kind = Str(f, "kind");
    if (Bool(f, "operand")) {
      if (next >= operands.size()) continue;
      if (kind == "list") {
        request[name] = nlohmann::json::array();
        for (; next < operands.size(); ++next) request[name].push_back(call.Message(operands[next]));
      } else {
        request[name] = call.Message(operands[next++]);
      }
      continue;
    }
    if (Bool(f, "hidden") || std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
    if (Bool(f, "secret")) {
      for (const char* suffix : {"-file", "-env"})
        if (args.Has(Dashed(name) + suffix)) request[name + (suffix[1] == 'f' ? "_file" : "_env")] = args.Get(Dashed(name) + suffix);
      continue;
    }
    const std::string option = Dashed(name);
    if (!args.Has(option)) continue;
    if (kind == "flag") {
      request[name] = true;
    } else if (kind == "list") {
      request[name] = args.All(option);
    } else if (Str(f, "value").find("[:PORT]") != std::string::npos && has("port")) {
      const HostPort hostPort = ParseHostPort(args.Get(option), "--" + option);
      request[name] = hostPort.host;
      if (hostPort.port != 0 && !args.Has("port")) request["port"] = std::to_string(hostPort.port);
    } else if (args.Get(option).empty() && Str(f, "value").compare(0, 1, "[") == 0) {
      // Left out: the first of its words.
      const std::string choices = Str(f, "choices");
      request[name] = choices.substr(0, choices.find('|'));
    } else {
      request[name] = args.Get(option);
    }
    // A file the delivery reads: a usage error now rather than a failure later. An
    // attachment the mail cannot open is the mail's own failure, which names the file.
    if (Bool(f, "file") && kind != "list" && args.Get(option) != "-" && ::access(args.Get(option).c_str(), R_OK) != 0)
      throw UsageError("cannot read " + args.Get(option));
  }
  if (next < operands.size()) throw UsageError("too many operands for " + Str(channel, "name"));
  return request;
}

}  // namespace cli
