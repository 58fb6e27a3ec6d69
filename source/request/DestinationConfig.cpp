#include "source/request/DestinationConfig.hpp"

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "orvnotify/orvnotify_send.h"

namespace {

std::string Where(const std::string& path, const toml::node& node) {
  return path + ":" + std::to_string(node.source().begin.line) + ": ";
}

// A TOML value as the JSON value a request reads (strings, integers, booleans, arrays).
bool ToJson(const toml::node& node, nlohmann::json* out) {
  if (const auto* s = node.as_string()) return *out = s->get(), true;
  if (const auto* i = node.as_integer()) {
    if (i->get() < 0) return false;
    return *out = static_cast<unsigned long long>(i->get()), true;
  }
  if (const auto* b = node.as_boolean()) return *out = b->get(), true;
  if (const auto* a = node.as_array()) {
    *out = nlohmann::json::array();
    for (const toml::node& item : *a) {
      nlohmann::json value;
      if (!ToJson(item, &value) || value.is_array()) return false;
      out->push_back(value);
    }
    return true;
  }
  return false;
}

}  // namespace

std::string DestinationConfigPath(const std::string& file) {
  if (!file.empty()) return file;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/orvnotify/destinations.toml";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/orvnotify/destinations.toml";
}

int ReadDestinationConfig(const std::string& path, bool mustExist, std::vector<ConfiguredDestination>* out,
                          std::string* error) {
  out->clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (!mustExist) return 0;
    *error = path + ": cannot be read";
    return ORV_DEST_CONFIG;
  }
  std::ostringstream text;
  text << in.rdbuf();
  toml::parse_result parsed = toml::parse(text.str(), std::string_view(path));
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    *error = path + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    return ORV_DEST_CONFIG;
  }
  const toml::table& root = parsed.table();
  for (const auto& [key, node] : root) {
    if (key.str() != "destinations") {
      *error = Where(path, node) + "unknown key '" + std::string(key.str()) + "' (destinations go under [destinations.NAME])";
      return ORV_DEST_CONFIG;
    }
  }
  const toml::node* all = root.get("destinations");
  if (all == nullptr) return 0;
  if (!all->is_table()) return *error = Where(path, *all) + "'destinations' must be a table", ORV_DEST_CONFIG;
  for (const auto& [name, node] : *all->as_table()) {
    ConfiguredDestination d;
    d.name = std::string(name.str());
    d.line = static_cast<int>(node.source().begin.line);
    const toml::table* entry = node.as_table();
    if (entry == nullptr) return *error = Where(path, node) + "destination '" + d.name + "' must be a table", ORV_DEST_CONFIG;
    nlohmann::json keys = nlohmann::json::object();
    for (const auto& [k, v] : *entry) {
      const std::string keyName(k.str());
      if (keyName == "url") {
        if (!v.is_string()) return *error = Where(path, v) + d.name + ": url must be a string", ORV_DEST_CONFIG;
        d.url = v.as_string()->get();
        d.keyLines["url"] = static_cast<int>(v.source().begin.line);
        continue;
      }
      if (keyName == "tags") {
        const toml::array* tags = v.as_array();
        if (tags == nullptr) return *error = Where(path, v) + d.name + ": tags must be an array of strings", ORV_DEST_CONFIG;
        for (const toml::node& t : *tags) {
          if (!t.is_string()) return *error = Where(path, t) + d.name + ": tags must be an array of strings", ORV_DEST_CONFIG;
          d.tags.push_back(t.as_string()->get());
        }
        continue;
      }
      nlohmann::json value;
      if (!ToJson(v, &value)) return *error = Where(path, v) + d.name + ": " + keyName + " has a value of a kind no option takes", ORV_DEST_CONFIG;
      keys[keyName] = value;
      d.keyLines[keyName] = static_cast<int>(v.source().begin.line);
    }
    if (d.url.empty()) return *error = Where(path, node) + d.name + ": url is missing", ORV_DEST_CONFIG;
    d.keysJson = keys.dump();
    out->push_back(std::move(d));
  }
  // In the order the file gives them (the table itself keeps its keys sorted).
  std::stable_sort(out->begin(), out->end(),
                   [](const ConfiguredDestination& a, const ConfiguredDestination& b) { return a.line < b.line; });
  return 0;
}
