// The checks of a request against its channel's table, its JSON form (RFC 8259, through
// nlohmann-json) and the secrets it points at.
#include "source/request/Request.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "orvnotify/orvnotify_outbox.h"
#include "orvnotify/orvnotify_send.h"
#include "source/request/RequestText.hpp"

namespace {

// Fields of every request: how long the outbox keeps trying, how closely it may deliver
// to one destination and where it tells of an item that went dead (config keys).
const RequestField kCommonFields[] = {
    {"ttl", FieldKind::kNumber, kHidden, nullptr, 30UL * 24 * 3600, nullptr, 0, "S", "give up after S seconds"},
    {"rate", FieldKind::kText, kHidden, nullptr, 32, nullptr, 0, "N/s", "at most N deliveries a second"},
    {"dead_letter", FieldKind::kText, kHidden, nullptr, 0, nullptr, 0, "DEST", "told of an item that went dead"},
};

const char kMask[] = "****";

const RequestField* CommonField(const std::string& name) {
  for (const RequestField& f : kCommonFields)
    if (name == f.name) return &f;
  return nullptr;
}

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() > n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

std::string CRequest::Canonical(const std::string& key) {
  std::string out = key;
  for (char& c : out)
    if (c == '-') c = '_';
  return out;
}

std::string CRequest::Spelling(const std::string& key) const {
  if (m_style == KeyStyle::kKey) return Canonical(key);
  std::string option = "--" + key;
  for (char& c : option)
    if (c == '_') c = '-';
  return option;
}

bool CRequest::Resolve(const std::string& rawKey, Key* out) const {
  const std::string key = Canonical(rawKey);
  *out = Key();
  if (const RequestField* f = FindRequestField(*m_channel, key)) return out->field = f, true;
  if (const RequestField* f = CommonField(key)) return out->field = f, true;
  for (const char* reference : {"file", "env"}) {
    const std::string suffix = std::string("_") + reference;
    if (!EndsWith(key, suffix.c_str())) continue;
    const RequestField* f = FindRequestField(*m_channel, key.substr(0, key.size() - suffix.size()));
    if (f != nullptr && (f->flags & kSecret) != 0) {
      out->field = f;
      out->reference = reference;
      return true;
    }
  }
  return false;
}

int CRequest::Set(const std::string& rawKey, const std::string& value, std::string* error) {
  Key key;
  if (!Resolve(rawKey, &key)) {
    *error = "no " + std::string(m_style == KeyStyle::kOption ? "option " : "field ") + "'" + Spelling(rawKey) +
             "' for " + m_channel->name;
    return ORV_DEST_BAD_FIELD;
  }
  const RequestField& f = *key.field;
  const std::string name = Canonical(rawKey);
  std::string reason;
  const bool good = key.reference.empty() ? request_text::CheckValue(f, value, &reason)
                                          : !value.empty() || (reason = "is empty", false);
  if (!good) {
    *error = Spelling(name) + " " + reason;
    return ORV_DEST_BAD_FIELD;
  }
  std::vector<std::string>& slot = m_values[name];
  const std::string normal = key.reference.empty() ? request_text::Normal(f, value) : value;
  if (f.kind == FieldKind::kList && key.reference.empty())
    slot.push_back(normal);
  else
    slot = {normal};
  return 0;
}

namespace {

// A JSON string, or {"bytes": TEXT} for a text that is not UTF-8: its bytes written as
// the characters U+0000 to U+00FF (how the command line hands over what JSON cannot hold).
bool TextOf(const nlohmann::json& value, std::string* out) {
  if (value.is_string()) return *out = value.get<std::string>(), true;
  if (!value.is_object() || value.size() != 1 || !value.contains("bytes") || !value["bytes"].is_string()) return false;
  const std::string& mapped = value["bytes"].get_ref<const std::string&>();
  out->clear();
  for (size_t i = 0; i < mapped.size(); ++i) {
    const auto c = static_cast<unsigned char>(mapped[i]);
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < mapped.size()) {
      *out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(mapped[++i]) & 0x3F));
    } else {
      return false;  // a character above U+00FF is no byte
    }
  }
  return true;
}

}  // namespace

int CRequest::SetJson(const std::string& key, const nlohmann::json& value, std::string* error) {
  Key resolved;
  if (!Resolve(key, &resolved)) return Set(key, "", error);  // the same refusal
  const RequestField& f = *resolved.field;
  auto wrong = [&](const char* what) {
    *error = Spelling(key) + " must be " + what;
    return ORV_DEST_BAD_FIELD;
  };
  std::string text;
  if (!resolved.reference.empty() || f.kind == FieldKind::kText || f.kind == FieldKind::kChoice) {
    if (!TextOf(value, &text)) return wrong("a string");
    return Set(key, text, error);
  }
  switch (f.kind) {
    case FieldKind::kList:
      if (TextOf(value, &text)) return Set(key, text, error);
      if (!value.is_array()) return wrong("a string or an array of strings");
      Clear(key);
      for (const nlohmann::json& item : value) {
        if (!TextOf(item, &text)) return wrong("an array of strings");
        if (int rc = Set(key, text, error)) return rc;
      }
      if (value.empty()) m_values[Canonical(key)];
      return 0;
    case FieldKind::kNumber:
      if (value.is_number_unsigned()) return Set(key, std::to_string(value.get<unsigned long long>()), error);
      if (value.is_string()) return Set(key, value.get<std::string>(), error);
      return wrong(("a whole number from 0 to " + std::to_string(f.max)).c_str());
    case FieldKind::kFlag:
      if (value.is_boolean()) return Set(key, value.get<bool>() ? "1" : "0", error);
      if (value.is_string()) return Set(key, value.get<std::string>(), error);
      return wrong("true or false");
    default:
      return wrong("a string");
  }
}

int CRequest::SetJsonObject(const nlohmann::json& object, bool fillOnly, std::string* error) {
  if (!object.is_object()) return *error = "the request must be a JSON object", ORV_DEST_BAD_JSON;
  for (const auto& member : object.items()) {
    if (!fillOnly || !Has(member.key())) {
      if (int rc = SetJson(member.key(), member.value(), error)) return rc;
      continue;
    }
    CRequest probe(*m_channel);
    probe.m_style = m_style;
    if (int rc = probe.SetJson(member.key(), member.value(), error)) return rc;
    if (probe.m_values.at(Canonical(member.key())) != m_values.at(Canonical(member.key()))) {
      *error = Spelling(member.key()) + " contradicts the destination URL";
      return ORV_DEST_CONFLICT;
    }
  }
  return 0;
}

int CRequest::Check(std::string* error) const {
  for (size_t i = 0; i < m_channel->fieldCount; ++i) {
    const RequestField& f = m_channel->fields[i];
    const std::string name = f.name;
    if ((f.flags & kSecret) != 0) {
      const int ways = (Has(name) ? 1 : 0) + (Has(name + "_file") ? 1 : 0) + (Has(name + "_env") ? 1 : 0);
      if (ways > 1) {
        *error = "give " + Spelling(name) + " one way only (inline, " + Spelling(name + "_file") + " or " +
                 Spelling(name + "_env") + ")";
        return ORV_DEST_BAD_FIELD;
      }
      if ((f.flags & kRequired) != 0 && ways == 0) {
        *error = Spelling(name + "_file") + " (or " + Spelling(name + "_env") + ") is missing";
        return ORV_DEST_MISSING_FIELD;
      }
      continue;
    }
    if ((f.flags & kRequired) != 0 && !Has(name)) {
      *error = Spelling(name) + " is missing";
      return ORV_DEST_MISSING_FIELD;
    }
  }
  return m_channel->validate != nullptr ? m_channel->validate(*this, error) : 0;
}

std::string CRequest::Text(const std::string& key, const std::string& fallback) const {
  auto it = m_values.find(Canonical(key));
  if (it != m_values.end() && !it->second.empty()) {
    if (it->second.size() == 1) return it->second.front();
    std::string joined;
    for (const std::string& item : it->second) joined += (joined.empty() ? "" : ",") + item;
    return joined;
  }
  const RequestField* f = FindRequestField(*m_channel, Canonical(key));
  if (f != nullptr && f->fallback != nullptr && (f->flags & kSecret) == 0) return f->fallback;
  return fallback;
}

unsigned long CRequest::Number(const std::string& key, unsigned long fallback) const {
  const std::string text = Text(key);
  return text.empty() ? fallback : std::strtoul(text.c_str(), nullptr, 10);
}

bool CRequest::Flag(const std::string& key) const { return Text(key, "0") == "1"; }

std::vector<std::string> CRequest::List(const std::string& key) const {
  auto it = m_values.find(Canonical(key));
  return it == m_values.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> CRequest::Keys() const {
  std::vector<std::string> keys;
  auto add = [&](const std::string& k) {
    if (m_values.count(k) != 0) keys.push_back(k);
  };
  for (size_t i = 0; i < m_channel->fieldCount; ++i) {
    const std::string name = m_channel->fields[i].name;
    add(name);
    if ((m_channel->fields[i].flags & kSecret) != 0) {
      add(name + "_file");
      add(name + "_env");
    }
  }
  for (const RequestField& f : kCommonFields) add(f.name);
  return keys;
}

bool CRequest::Secret(const std::string& name, std::string* secret, std::string* error) const {
  secret->clear();
  const std::string file = Text(name + "_file"), variable = Text(name + "_env");
  if (Has(name)) {
    *secret = List(name).front();
    return true;
  }
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return *error = "cannot read " + file + " (" + Spelling(name + "_file") + ")", false;
    std::getline(in, *secret);
    if (!secret->empty() && secret->back() == '\r') secret->pop_back();
    return true;
  }
  if (!variable.empty()) {
    const char* value = std::getenv(variable.c_str());
    if (value == nullptr) return *error = "the environment variable " + variable + " is not set", false;
    *secret = value;
    return true;
  }
  const RequestField* f = FindRequestField(*m_channel, Canonical(name));
  if (f != nullptr && f->fallback != nullptr)
    if (const char* value = std::getenv(f->fallback)) *secret = value;
  return true;
}

bool CRequest::HasInlineSecret(std::string* key) const {
  for (size_t i = 0; i < m_channel->fieldCount; ++i)
    if ((m_channel->fields[i].flags & kSecret) != 0 && Has(m_channel->fields[i].name)) {
      if (key != nullptr) *key = m_channel->fields[i].name;
      return true;
    }
  return false;
}

int CRequest::ToJson(bool masked, bool withChannel, nlohmann::json* out, std::string* error) const {
  nlohmann::json object = nlohmann::json::object();
  if (withChannel) object["channel"] = m_channel->name;
  for (const std::string& key : Keys()) {
    Key resolved;
    Resolve(key, &resolved);
    const RequestField& f = *resolved.field;
    const std::vector<std::string>& values = m_values.at(key);
    for (const std::string& v : values)
      if (!request_text::IsUtf8(v)) {
        *error = Spelling(key) + " is not valid UTF-8";
        return ORV_DEST_BAD_TEXT;
      }
    if (!resolved.reference.empty()) {
      object[key] = values.front();
      continue;
    }
    const bool hide = masked && (f.flags & kSecret) != 0;
    const bool hideValues = masked && (f.flags & kHeaderLines) != 0;
    switch (f.kind) {
      case FieldKind::kList:
        object[key] = nlohmann::json::array();
        for (const std::string& v : values)
          object[key].push_back(hide ? kMask : hideValues ? v.substr(0, v.find(':')) + ": " + kMask : v);
        break;
      case FieldKind::kNumber:
        object[key] = std::strtoull(values.front().c_str(), nullptr, 10);
        break;
      case FieldKind::kFlag:
        object[key] = values.front() == "1";
        break;
      default:
        object[key] = hide ? kMask : values.front();
    }
  }
  *out = std::move(object);
  return 0;
}

std::string CRequest::JsonText(bool masked) const {
  nlohmann::json object;
  std::string error;
  return ToJson(masked, false, &object, &error) == 0 ? object.dump() : std::string();
}

int CRequest::Parse(const std::string& channelName, const std::string& payload, CRequest* out, std::string* error) {
  const RequestAlias* alias = nullptr;
  const RequestChannel* channel = FindRequestChannel(channelName, &alias);
  if (channel == nullptr) {
    *error = "no channel \"" + channelName + "\"";
    return ORV_OUTBOX_BAD_CHANNEL;
  }
  if (payload.size() > static_cast<size_t>(ORV_OUTBOX_MAX_ITEM_BYTES)) {
    *error = "the item holds " + std::to_string(payload.size()) + " bytes, more than the outbox's " +
             std::to_string(ORV_OUTBOX_MAX_ITEM_BYTES);
    return ORV_OUTBOX_TOO_LARGE;
  }
  nlohmann::json root;
  if (!request_text::ParseJson(payload, &root, error)) return ORV_OUTBOX_BAD_PAYLOAD;
  if (!root.is_object()) {
    *error = "the notification must be a JSON object";
    return ORV_OUTBOX_BAD_PAYLOAD;
  }
  CRequest request(*channel);
  if (alias != nullptr && request_text::ApplyPresets(alias->presets, &request, error) != 0)
    return ORV_OUTBOX_BAD_PAYLOAD;
  if (request.SetJsonObject(root, false, error) != 0 || request.Check(error) != 0) return ORV_OUTBOX_BAD_PAYLOAD;
  std::string secret;
  if (request.HasInlineSecret(&secret)) {
    *error = "\"" + secret + "\" is not kept in the outbox: give \"" + secret + "_file\" or \"" + secret + "_env\"";
    return ORV_OUTBOX_BAD_PAYLOAD;
  }
  *out = std::move(request);
  return 0;
}

void CRequest::Deliver(const DeliveryContext& context, DeliveryOutcome* outcome) const {
  *outcome = DeliveryOutcome();
  outcome->code = m_channel->deliver(*this, context, outcome);
}
