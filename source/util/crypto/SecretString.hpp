// SecretString: a password, key or ticket held as text, wiped with OPENSSL_cleanse (which
// the compiler may not drop, as it may a memset before free) whenever it is replaced or
// goes; WipeSecret does the same for a plain buffer or string. The library's one holder of
// secrets in text form (SecretBytes holds fixed-size key material).
#pragma once

#include <openssl/crypto.h>

#include <cstddef>
#include <string>
#include <utility>

inline void WipeSecret(void* bytes, size_t length) {
  if (bytes != nullptr && length != 0) OPENSSL_cleanse(bytes, length);
}

inline void WipeSecret(std::string* secret) {
  if (!secret->empty()) WipeSecret(&(*secret)[0], secret->size());
  secret->clear();
}

class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string value) : m_value(std::move(value)) {}
  SecretString(const SecretString& other) : m_value(other.m_value) {}
  SecretString& operator=(const SecretString& other) {
    if (this != &other) assign(other.m_value);
    return *this;
  }
  ~SecretString() { WipeSecret(&m_value); }
  SecretString& operator=(std::string value) {
    WipeSecret(&m_value);
    m_value = std::move(value);
    return *this;
  }
  // Copies text (null is empty) without a temporary copy.
  void assign(const char* text) {
    WipeSecret(&m_value);
    if (text != nullptr) m_value.assign(text);
  }
  void assign(const std::string& text) {
    WipeSecret(&m_value);
    m_value.assign(text);
  }
  const std::string& get() const { return m_value; }
  const char* c_str() const { return m_value.c_str(); }
  bool empty() const { return m_value.empty(); }

 private:
  std::string m_value;
};
