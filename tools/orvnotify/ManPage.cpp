// orvnotify --man-page TEMPLATE: the manual page's scdoc source with its lists read from
// the commands' option tables and the library's destination URL schemes, so that the
// manual says what the program takes. A line "@OPTIONS NAME@" becomes the options of
// command NAME, a line "@DESTINATIONS@" the table of URL schemes.
#include <cstdio>
#include <fstream>
#include <string>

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

std::string DestinationList() {
  std::string out;
  const nlohmann::json& schema = RequestSchema();
  for (const nlohmann::json& s : schema["schemes"])
    out += "*" + Escaped(s.value("scheme", std::string())) + "://* (" + Escaped(s.value("channel", std::string())) +
           ")\n\t" + Escaped(s.value("summary", std::string())) + ": *" + Escaped(s.value("example", std::string())) +
           "*\n\n";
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
