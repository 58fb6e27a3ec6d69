// SecretBytes: a small fixed-capacity buffer for key material (passphrase-derived and
// localized keys) that is wiped with OPENSSL_cleanse whenever it is cleared, replaced or
// destroyed, so no copy of a key outlives its holder. One object belongs to one thread.
#pragma once

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

class SecretBytes {
 public:
  static constexpr size_t kCapacity = 128;  // SHA-512 digests and their extensions fit

  SecretBytes() = default;
  SecretBytes(const void* data, size_t length) { Assign(data, length); }
  SecretBytes(const SecretBytes& other) { Assign(other.m_bytes, other.m_length); }
  SecretBytes& operator=(const SecretBytes& other) {
    if (this != &other) Assign(other.m_bytes, other.m_length);
    return *this;
  }
  ~SecretBytes() { Clear(); }

  // False (and the buffer cleared) when length exceeds the capacity.
  bool Assign(const void* data, size_t length) {
    Clear();
    if (length > kCapacity) return false;
    if (length != 0) std::memcpy(m_bytes, data, length);
    m_length = length;
    return true;
  }
  bool Append(const void* data, size_t length) {
    if (length > kCapacity - m_length) return false;
    if (length != 0) std::memcpy(m_bytes + m_length, data, length);
    m_length += length;
    return true;
  }
  // Keeps the first length bytes and wipes the rest.
  void Truncate(size_t length) {
    if (length >= m_length) return;
    OPENSSL_cleanse(m_bytes + length, m_length - length);
    m_length = length;
  }
  void Clear() {
    OPENSSL_cleanse(m_bytes, sizeof m_bytes);
    m_length = 0;
  }

  const uint8_t* data() const { return m_bytes; }
  uint8_t* data() { return m_bytes; }
  size_t size() const { return m_length; }
  bool empty() const { return m_length == 0; }
  bool operator==(const SecretBytes& o) const {
    return m_length == o.m_length && CRYPTO_memcmp(m_bytes, o.m_bytes, m_length) == 0;
  }

 private:
  uint8_t m_bytes[kCapacity] = {};
  size_t m_length = 0;
};
