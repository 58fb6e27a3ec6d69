/*
 * Describes the registered channels, aliases and URL schemes as one JSON text, so that a reader
 * can learn the fields without linking to the tables. Make walks the three registries in their own
 * order, using Field for each row and ShapedForm for schemes that give no form of their own. The
 * text is built once, on the first call, and then shared, so that call must come after static
 * initialisation; a channel registered later would not appear.
 */
#include "source/request/RequestSchema.hpp"

#include <cctype>
#include <nlohmann/json.hpp>

#include "source/request/RequestChannel.hpp"
#include "source/request/UrlScheme.hpp"

namespace {

const char* KindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kText:
      return "text";
    case FieldKind::kList:
      return "list";
    case FieldKind::kNumber:
      return "number";
    case FieldKind::kChoice:
      return "choice";
    case FieldKind::kFlag:
      return "flag";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new kind lacks a name.
  return "text";
}

nlohmann::json Field(const RequestField& f) {
  nlohmann::json row = {{"name", f.name},
                        {"kind", KindName(f.kind)},
                        {"required", (f.flags & kRequired) != 0},
                        {"secret", (f.flags & kSecret) != 0},
                        {"operand", (f.flags & kOperand) != 0},
                        {"hidden", (f.flags & kHidden) != 0},
                        {"file", (f.flags & kFile) != 0},
                        {"max", f.max},
                        {"help", f.help != nullptr ? f.help : ""}};
  // These members are left out when the table has nothing for them, so a reader must test for
  // their presence; "default" is text even for a number, as in "25".
  if (f.fallback != nullptr) row["default"] = f.fallback;
  if (f.choices != nullptr) row["choices"] = f.choices;
  if (f.shortName != 0) row["short"] = std::string(1, f.shortName);
  if (f.placeholder != nullptr) row["value"] = f.placeholder;
  return row;
}

// The URL a scheme of the common shape reads, its parts named by their fields.
std::string ShapedForm(const UrlScheme& s) {
  auto upper = [](const char* field) {
    std::string name = field;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  };
  std::string form = std::string(s.scheme) + "://";
  if (s.userField != nullptr) {
    form += "[" + upper(s.userField);
    if (s.passwordField != nullptr) form += "[:" + upper(s.passwordField) + "]";
    form += "@]";
  }
  if (s.hostField != nullptr) form += upper(s.hostField);
  if (s.portField != nullptr) form += "[:" + upper(s.portField) + "]";
  form += "/";
  if (s.pathField != nullptr) form += upper(s.pathField);
  return form + "[?KEY=VALUE&...]";
}

std::string Make() {
  nlohmann::json schema = {{"channels", nlohmann::json::array()},
                           {"aliases", nlohmann::json::array()},
                           {"schemes", nlohmann::json::array()}};
  for (const RequestChannel* c : RequestChannels()) {
    nlohmann::json channel = {{"name", c->name}, {"summary", c->summary}, {"fields", nlohmann::json::array()}};
    // Both members are always present; "" says that the channel has no such field.
    channel["title"] = c->titleField != nullptr ? c->titleField : "";
    channel["body"] = c->bodyField != nullptr ? c->bodyField : "";
    for (size_t i = 0; i < c->fieldCount; ++i) channel["fields"].push_back(Field(c->fields[i]));
    schema["channels"].push_back(channel);
  }
  for (const RequestAlias* a : RequestAliases())
    schema["aliases"].push_back({{"name", a->name}, {"channel", a->channel}, {"presets", a->presets}});
  for (const UrlScheme* s : UrlSchemes()) {
    nlohmann::json scheme = {
        {"scheme", s->scheme}, {"channel", s->channel}, {"summary", s->summary}, {"example", s->example}};
    scheme["form"] = s->form != nullptr ? s->form : ShapedForm(*s);
    schema["schemes"].push_back(scheme);
  }
  return schema.dump();
}

}  // namespace

const std::string& RequestSchemaJson() {
  // Initialising a local static is thread-safe, so concurrent first calls build the text once, and
  // the reference stays valid until the program ends.
  static const std::string text = Make();
  return text;
}
