// ServiceOptions: the options of one hosted-service destination, from its URL's query or
// from the keys of its config entry, and the secrets among them: a secret NAME is given
// inline, by NAME_file (the file's content, one trailing line break dropped) or by
// NAME_env (an environment variable). A value type; one thread at a time.
#pragma once

#include <map>
#include <string>

namespace hosted {

class ServiceOptions {
 public:
  void Set(const std::string& name, const std::string& value) { m_values[name] = value; }
  bool Has(const std::string& name) const { return m_values.count(name) != 0; }
  std::string Get(const std::string& name, const std::string& fallback = std::string()) const;
  const std::map<std::string, std::string>& All() const { return m_values; }
  void Erase(const std::string& name) { m_values.erase(name); }

  // Whether NAME, NAME_file or NAME_env is given.
  bool HasSecret(const std::string& name) const;
  // The secret's value: 0, or ORV_WEB_NO_SECRET with *error naming what failed (never
  // the value).
  int Secret(const std::string& name, std::string* value, std::string* error) const;

 private:
  std::map<std::string, std::string> m_values;
};

// Whether an option of that name carries a secret (its value is masked wherever a
// destination is shown): secret, client_secret, token, password and the like.
bool IsSecretOption(const std::string& name);

}  // namespace hosted
