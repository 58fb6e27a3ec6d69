// Checks a notification's JSON object against its channel's field table and keeps the
// values as texts; reads secret references when a notification is delivered.
#include "source/outbox/Notification.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/OutboxJson.hpp"

namespace {

// Fields every channel takes: how long the outbox keeps trying.
const NotificationField kCommonFields[] = {
    {"ttl", NotificationField::kNumber, false, 30UL * 24 * 3600, nullptr},
};

// Secrets are refused by name, so that a password never lands in the store.
const char* const kSecretNames[] = {"password", "proxy-password", "secret"};

// The channel's own table is searched before the common one, so a channel that lists "ttl" itself
// overrides the common entry. Null means the name is unknown, which Parse turns into a refusal.
const NotificationField* FindField(const NotificationChannel& channel, const std::string& name) {
  for (size_t i = 0; i < channel.fieldCount; ++i)
    if (name == channel.fields[i].name) return &channel.fields[i];
  for (const NotificationField& f : kCommonFields)
    if (name == f.name) return &f;
  return nullptr;
}

// Takes decimal digits alone: "-1", "1.5" and "1e3" are refused although JSON allows them as
// numbers. *value is written only on success.
bool ParseDigits(const std::string& text, unsigned long max, unsigned long* value) {
  // At most 19 digits keep v below 10^19, which fits in 64 bits, so the loop cannot wrap and the
  // comparison with max sees the true value.
  if (text.empty() || text.size() > 19) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long long>(c - '0');
  }
  if (v > max) return false;
  *value = static_cast<unsigned long>(v);
  return true;
}

bool IsChoice(const char* choices, const std::string& word) {
  const char* p = choices;
  while (*p != 0) {
    const char* end = std::strchr(p, '|');
    const size_t n = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    // The lengths must agree as well as the bytes: "log" does not match "login", and "login|plain"
    // matches no single word.
    if (word.size() == n && word.compare(0, n, p, n) == 0) return true;
    if (end == nullptr) break;
    p = end + 1;
  }
  return false;
}

// The field's value as texts, or false with the reason.
bool FieldValue(const NotificationField& field, const CJsonValue& value, std::vector<std::string>* out,
                std::string* error) {
  const std::string name = std::string("\"") + field.name + "\"";
  switch (field.kind) {
    case NotificationField::kText:
    case NotificationField::kChoice:
      if (!value.IsString()) return *error = name + " must be a string", false;
      if (field.kind == NotificationField::kChoice && !IsChoice(field.choices, value.Text()))
        return *error = name + " must be one of " + field.choices, false;
      // The limit counts bytes of the decoded text, so an "é" in UTF-8 uses two of them.
      if (field.max != 0 && value.Text().size() > field.max)
        return *error = name + " is longer than " + std::to_string(field.max) + " bytes", false;
      if (value.Text().find('\0') != std::string::npos) return *error = name + " contains a NUL byte", false;
      out->push_back(value.Text());
      return true;
    case NotificationField::kList:
      // A lone string is kept as a list of one item, so "a.txt" and ["a.txt"] look the same to
      // List. An empty array stores no item, yet Has still reports the field as present.
      if (value.IsString()) {
        out->push_back(value.Text());
      } else if (value.GetKind() == CJsonValue::kArray) {
        for (const CJsonValue& item : value.Items()) {
          if (!item.IsString()) return *error = name + " must hold strings only", false;
          out->push_back(item.Text());
        }
      } else {
        return *error = name + " must be a string or an array of strings", false;
      }
      for (const std::string& item : *out)
        if (item.find('\0') != std::string::npos) return *error = name + " contains a NUL byte", false;
      return true;
    case NotificationField::kNumber: {
      unsigned long number = 0;
      // Text() holds the literal of a JSON number, so 25 and "25" go through the same digit check.
      const bool ok = (value.GetKind() == CJsonValue::kNumber || value.IsString()) &&
                      ParseDigits(value.Text(), field.max, &number);
      if (!ok) return *error = name + " must be a whole number from 0 to " + std::to_string(field.max), false;
      // Stored again from the parsed value, so "0025" becomes "25" and Number can convert it later
      // without checking.
      out->push_back(std::to_string(number));
      return true;
    }
  }
  return false;
}

}  // namespace

const std::vector<const NotificationChannel*>& CNotification::Channels() {
  // Built once, on the first call, even if several threads make it together. The pointers must
  // stay valid for the whole run, because each parsed notification keeps one in m_channel.
  static const std::vector<const NotificationChannel*> channels = {
      &MailNotificationChannel(),  &WebNotificationChannel(),  &TrapNotificationChannel(),
      &Trap2NotificationChannel(), &PopupNotificationChannel(), &PageNotificationChannel(),
      &EventNotificationChannel(), &ImNotificationChannel()};
  return channels;
}

// Everything is collected in a local notification and moved to *out at the end, so a refused
// payload leaves *out as it was.
int CNotification::Parse(const std::string& channelName, const std::string& payload, CNotification* out,
                         std::string* error) {
  const NotificationChannel* channel = nullptr;
  for (const NotificationChannel* c : Channels())
    if (channelName == c->name) channel = c;
  if (channel == nullptr) {
    *error = "no channel \"" + channelName + "\"";
    return ORV_OUTBOX_BAD_CHANNEL;
  }
  CJsonValue root;
  std::string reason;
  if (!CJsonValue::Parse(payload, &root, &reason)) {
    *error = "not JSON: " + reason;
    return ORV_OUTBOX_BAD_PAYLOAD;
  }
  if (root.GetKind() != CJsonValue::kObject) {
    *error = "the notification must be a JSON object";
    return ORV_OUTBOX_BAD_PAYLOAD;
  }
  CNotification n;
  n.m_channel = channel;
  n.m_channelName = channel->name;
  for (const auto& member : root.Members()) {
    // Tested before the field lookup, so that "password" is answered with the names of its -file
    // and -env forms instead of a plain "no field".
    for (const char* secret : kSecretNames)
      if (member.first == secret) {
        *error = "\"" + member.first + "\" is not kept in the outbox: give \"" + member.first + "-file\" or \"" +
                 member.first + "-env\"";
        return ORV_OUTBOX_BAD_PAYLOAD;
      }
    const NotificationField* field = FindField(*channel, member.first);
    if (field == nullptr) {
      *error = "no field \"" + member.first + "\" in channel " + channel->name;
      return ORV_OUTBOX_BAD_PAYLOAD;
    }
    std::vector<std::string> values;
    if (!FieldValue(*field, member.second, &values, error)) return ORV_OUTBOX_BAD_PAYLOAD;
    // CJsonValue::Parse has refused duplicate members by now, so this does not overwrite an
    // earlier value.
    n.m_values[member.first] = std::move(values);
  }
  // Runs after the loop over the members because they may come in any order. Only presence counts:
  // "to": "" passes.
  for (size_t i = 0; i < channel->fieldCount; ++i)
    if (channel->fields[i].required && !n.Has(channel->fields[i].name)) {
      *error = std::string("\"") + channel->fields[i].name + "\" is missing";
      return ORV_OUTBOX_BAD_PAYLOAD;
    }
  *out = std::move(n);
  return 0;
}

// Needs a notification filled by a successful Parse; in a default-constructed one m_channel is
// null.
void CNotification::Deliver(const DeliveryContext& context, DeliveryOutcome* outcome) const {
  *outcome = DeliveryOutcome();
  // The code comes from the return value, so a channel reports only status and detail through
  // outcome; whatever it puts in code is replaced here.
  outcome->code = m_channel->deliver(*this, context, outcome);
}

std::string CNotification::Text(const char* name, const char* fallback) const {
  auto it = m_values.find(name);
  // A list field given as an empty array is present but has no first item, so it takes the
  // fallback too.
  if (it == m_values.end() || it->second.empty()) return fallback;
  return it->second.front();
}

unsigned long CNotification::Number(const char* name, unsigned long fallback) const {
  auto it = m_values.find(name);
  if (it == m_values.end() || it->second.empty()) return fallback;
  return std::strtoul(it->second.front().c_str(), nullptr, 10);
}

std::vector<std::string> CNotification::List(const char* name) const {
  auto it = m_values.find(name);
  return it == m_values.end() ? std::vector<std::string>() : it->second;
}

// The file wins when both references are given. The secret is cleared first, so it is empty if
// reading fails.
bool CNotification::Secret(const char* base, std::string* secret, std::string* error) const {
  secret->clear();
  const std::string file = Text((std::string(base) + "-file").c_str());
  const std::string variable = Text((std::string(base) + "-env").c_str());
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return *error = "cannot read " + file, false;
    // getline drops the LF and the next line drops a CR, so a file holding "abc\r\n" gives "abc".
    // Binary mode leaves the CR in place on every platform.
    std::getline(in, *secret);
    if (!secret->empty() && secret->back() == '\r') secret->pop_back();
    return true;
  }
  if (!variable.empty()) {
    const char* value = std::getenv(variable.c_str());
    if (value == nullptr) return *error = "the environment variable " + variable + " is not set", false;
    *secret = value;
  }
  return true;
}
