// orvnotify --man-page TEMPLATE: the manual page's scdoc source with its lists read from
// the commands' option tables and the library's destination URL schemes, so that the
// manual says what the program takes. A line "@OPTIONS NAME@" becomes the options of
// command NAME, a line "@DESTINATIONS@" the table of URL schemes, a line "@SERVICES@"
// each hosted service with its URL, its fields and an example.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Command.hpp"
#include "ManPage.hpp"
#include "RequestOptions.hpp"

namespace cli {

namespace {

// scdoc reads '_' and '*' as emphasis and '\' as an escape.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '_' || c == '*') out += '\\';
    out += c;
  }
  return out;
}

std::string OptionList(const Command& command) {
  std::string out;
  for (const Option& o : command.options) {
    out += "*";
    if (o.shortName != 0) out += std::string("-") + o.shortName + ", ";
    out += std::string("--") + o.name + "*";
    if (o.value != nullptr) out += " _" + Escaped(o.value) + "_";
    std::string help = o.help;
    for (char& c : help)
      if (c == '\n') c = ' ';
    out += "\n\t" + Escaped(help) + "\n\n";
  }
  return out;
}

bool HasCommand(const std::string& name) {
  for (const Command* c : Commands())
    if (name == c->name) return true;
  return false;
}

const nlohmann::json* ChannelOf(const nlohmann::json& schema, const std::string& name) {
  for (const nlohmann::json& c : schema["channels"])
    if (c.value("name", std::string()) == name) return &c;
  return nullptr;
}

// One line per field a destination of the channel takes as a query option or config key
// (the URL's own parts aside); a field told of before, with the same meaning, is only
// named (*seen holds those).
std::string FieldLines(const nlohmann::json& channel, std::set<std::string>* seen) {
  std::vector<std::string> lines;
  std::string named;
  for (const nlohmann::json& f : channel["fields"]) {
    if (f.value("hidden", false)) continue;
    const std::string name = f.value("name", std::string());
    std::string help = f.value("help", std::string());
    for (char& c : help)
      if (c == '\n') c = ' ';
    std::string meaning = name;
    meaning += '\n';
    meaning += help;
    if (!seen->insert(meaning).second) {
      if (!named.empty()) named += ", ";
      named += "*";
      named += Escaped(name);
      named += "*";
      continue;
    }
    std::string line = "*" + Escaped(name) + "*=_" + Escaped(f.value("value", std::string("VALUE"))) + "_ " + Escaped(help);
    if (f.value("secret", false))
      line += " (a secret: inline, or *" + Escaped(name + "_file") + "*=_FILE_ or *" + Escaped(name + "_env") +
              "*=_VARIABLE_)";
    lines.push_back(line);
  }
  if (!named.empty()) lines.push_back(named + ": as above.");
  // scdoc: "++" breaks a line, but not the paragraph's last.
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += lines[i] + (i + 1 < lines.size() ? "++\n" : "\n");
  return out;
}

// Every URL scheme: its URL and an example.
std::string DestinationList() {
  std::string out;
  for (const nlohmann::json& s : RequestSchema()["schemes"])
    out += "*" + Escaped(s.value("scheme", std::string())) + "://* (" + Escaped(s.value("channel", std::string())) +
           ")\n\t" + Escaped(s.value("summary", std::string())) + ": *" + Escaped(s.value("form", std::string())) +
           "*, for example *" + Escaped(s.value("example", std::string())) + "*\n\n";
  return out;
}

// The schemes of channels that have no command of their own (the hosted services), by
// name: each with its URL, its fields and an example.
std::string ServiceList() {
  const nlohmann::json& schema = RequestSchema();
  std::map<std::string, const nlohmann::json*> schemes;
  for (const nlohmann::json& s : schema["schemes"])
    if (!HasCommand(s.value("channel", std::string()))) schemes[s.value("scheme", std::string())] = &s;
  std::string out;
  std::map<std::string, std::string> firstScheme;  // channel -> its first scheme
  std::set<std::string> seen;
  for (const auto& entry : schemes) {
    const nlohmann::json& s = *entry.second;
    const std::string channel = s.value("channel", std::string());
    out += "*" + Escaped(entry.first) + "://*\n\t" + Escaped(s.value("summary", std::string())) + ".++\nURL: *" +
           Escaped(s.value("form", std::string())) + "*++\nExample: *" + Escaped(s.value("example", std::string())) +
           "*\n\n";
    const auto first = firstScheme.emplace(channel, entry.first);
    if (!first.second)
      out += "\tFields as for *" + Escaped(first.first->second) + "://*.\n\n";
    else if (const nlohmann::json* c = ChannelOf(schema, channel))
      out += "\tFields, as query options or config keys:++\n" + FieldLines(*c, &seen) + "\n";
  }
  return out;
}

}  // namespace

int PrintManPage(const char* templatePath) {
  std::ifstream in(templatePath);
  if (!in) {
    std::fprintf(stderr, "orvnotify: cannot read %s\n", templatePath);
    return 1;
  }
  std::string line, out;
  while (std::getline(in, line)) {
    if (line == "@DESTINATIONS@") {
      out += DestinationList();
      continue;
    }
    if (line == "@SERVICES@") {
      out += ServiceList();
      continue;
    }
    if (line.size() > 10 && line.compare(0, 9, "@OPTIONS ") == 0 && line.back() == '@') {
      const std::string name = line.substr(9, line.size() - 10);
      const Command* found = nullptr;
      for (const Command* c : Commands())
        if (name == c->name) found = c;
      if (found == nullptr) {
        std::fprintf(stderr, "orvnotify: the manual names no command '%s'\n", name.c_str());
        return 1;
      }
      out += OptionList(*found);
      continue;
    }
    out += line + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace cli
