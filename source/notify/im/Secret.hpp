// Wiping copies of passwords and digests before their memory is given back.
#pragma once

#include <openssl/crypto.h>

#include <string>
#include <utility>

namespace im {

inline void Wipe(std::string* secret) {
  if (!secret->empty()) OPENSSL_cleanse(&(*secret)[0], secret->size());
  secret->clear();
}

inline void Wipe(void* bytes, size_t length) { OPENSSL_cleanse(bytes, length); }

// A std::string that wipes itself when it goes.
class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string value) : m_value(std::move(value)) {}
  ~SecretString() { Wipe(&m_value); }
  SecretString(const SecretString&) = delete;
  SecretString& operator=(const SecretString&) = delete;
  SecretString& operator=(std::string value) {
    Wipe(&m_value);
    m_value = std::move(value);
    return *this;
  }
  // Copies text (null is empty) without a temporary copy.
  void assign(const char* text) {
    Wipe(&m_value);
    if (text != nullptr) m_value.assign(text);
  }
  const std::string& get() const { return m_value; }

 private:
  std::string m_value;
};

}  // namespace im
