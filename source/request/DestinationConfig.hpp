// Named destinations in a TOML file (TOML v1.0, read with toml++):
//
//   [destinations.ops-mail]
//   url = "smtp://127.0.0.1:2525/?from=alerts@example.test&to=ops@example.test"
//   cacert = "/path/ca.crt"          # any key of the URL's channel
//   tags = ["ops"]
//   password_file = "/path/secret"   # secrets by NAME_file or NAME_env (or inline, masked)
//
// The file: the caller's, else $XDG_CONFIG_HOME/orvnotify/destinations.toml
// (~/.config/orvnotify/destinations.toml).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <string>
#include <vector>

struct ConfiguredDestination {
  std::string name;
  std::string url;
  std::vector<std::string> tags;
  std::string keysJson;  // the entry's other keys as a JSON object
  int line = 0;          // where its table starts, for messages
  std::map<std::string, int> keyLines;  // where each key is written
};

// The config file's path: file when not empty, else the default above.
std::string DestinationConfigPath(const std::string& file);

// Reads every destination of path. 0, or ORV_DEST_CONFIG with "PATH:LINE: what is wrong"
// (a syntax error, a key that is not a table, a url that is missing or not a string, a
// tag that is not a string). A missing file is an error only when mustExist.
int ReadDestinationConfig(const std::string& path, bool mustExist, std::vector<ConfiguredDestination>* out,
                          std::string* error);
