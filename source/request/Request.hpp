// One request of one channel: the values of its fields, as its table describes them.
// Every reader fills one the same way (Set for a text as the command line, a URL or a
// config file gives it, SetJson for a JSON value), Check validates it against the table
// and the channel, Deliver makes the channel's call, ToJson writes it back (secrets
// masked when asked). A CRequest is a value; Deliver may run on any thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <string>
#include <vector>

#include "source/request/RequestChannel.hpp"

class CRequest {
 public:
  // How a reader's error texts name a field: "--proxy-host" (the command line) or
  // "proxy_host" (JSON, URL and config keys).
  enum class KeyStyle { kKey, kOption };

  CRequest() = default;
  explicit CRequest(const RequestChannel& channel) : m_channel(&channel) {}

  // The outbox's form: channel and a JSON object of keys. Checks it (Check) and returns 0,
  // or ORV_OUTBOX_BAD_CHANNEL / ORV_OUTBOX_BAD_PAYLOAD with the reason in *error. Inline
  // secrets are refused: the outbox keeps none.
  static int Parse(const std::string& channel, const std::string& payload, CRequest* out, std::string* error);

  bool Valid() const { return m_channel != nullptr; }
  const RequestChannel& Spec() const { return *m_channel; }
  std::string Channel() const { return m_channel != nullptr ? m_channel->name : ""; }
  void SetKeyStyle(KeyStyle style) { m_style = style; }
  // A field's name as this request's reader writes it.
  std::string Spelling(const std::string& key) const;

  // Sets key (a field, NAME_file / NAME_env of a secret field) from its text form: a list
  // field gains an item, any other field is replaced. 0, or ORV_DEST_BAD_FIELD with the
  // reason ("no option 'x' for mail", "port takes 1..65535").
  int Set(const std::string& key, const std::string& value, std::string* error);
  // The same from a JSON value (a string, number, boolean or, for a list, an array).
  int SetJson(const std::string& key, const nlohmann::json& value, std::string* error);
  // Every member of a JSON object; fillOnly: a key already set must hold the same value
  // (ORV_DEST_CONFLICT otherwise) instead of replacing it.
  int SetJsonObject(const nlohmann::json& object, bool fillOnly, std::string* error);
  void Clear(const std::string& key) { m_values.erase(Canonical(key)); }

  // The table's checks (required fields, at most one way to give each secret) and then
  // the channel's validate. 0 or a result code with the reason.
  int Check(std::string* error) const;

  bool Has(const std::string& key) const { return m_values.count(Canonical(key)) != 0; }
  // The value, else the field's fallback, else fallback.
  std::string Text(const std::string& key, const std::string& fallback = "") const;
  unsigned long Number(const std::string& key, unsigned long fallback = 0) const;
  bool Flag(const std::string& key) const;
  std::vector<std::string> List(const std::string& key) const;
  // The keys that are set, in table order.
  std::vector<std::string> Keys() const;

  // A secret field's value: inline, NAME_file's first line, NAME_env's variable, else the
  // field's own environment variable (its fallback). False with the reason when a given
  // reference cannot be read; "" when none is given.
  bool Secret(const std::string& name, std::string* secret, std::string* error) const;
  // True when some secret is written inline (the outbox refuses such a request).
  bool HasInlineSecret(std::string* key = nullptr) const;

  // The request as a JSON object of its keys (with "channel" when withChannel); inline
  // secrets as "****" when masked. ORV_DEST_BAD_TEXT when a text is not UTF-8.
  int ToJson(bool masked, bool withChannel, nlohmann::json* out, std::string* error) const;
  std::string JsonText(bool masked) const;  // "" when it cannot be written

  std::string Destination() const { return m_channel->destination(*this); }
  void Deliver(const DeliveryContext& context, DeliveryOutcome* outcome) const;

  bool operator==(const CRequest& other) const {
    return m_channel == other.m_channel && m_values == other.m_values;
  }

  // "proxy-host" -> "proxy_host"
  static std::string Canonical(const std::string& key);

 private:
  struct Key {
    const RequestField* field = nullptr;
    std::string reference;  // "file" or "env" for NAME_file / NAME_env
  };
  bool Resolve(const std::string& key, Key* out) const;

  const RequestChannel* m_channel = nullptr;
  KeyStyle m_style = KeyStyle::kKey;
  std::map<std::string, std::vector<std::string>> m_values;
};
