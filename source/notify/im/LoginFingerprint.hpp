// The fingerprint of an account and password that a sender compares to decide whether
// its logged-in connection may be reused: HMAC-SHA-256 (RFC 2104, FIPS 180-4) under a
// random key made once per process, so that the sender never keeps the password nor
// anything from which it could be read back. Compared in constant time.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace im {

class LoginFingerprint {
 public:
  // The empty fingerprint, which matches nothing.
  LoginFingerprint() = default;
  // Of account and password; empty when no key or digest could be made.
  static LoginFingerprint Of(const std::string& account, const std::string& password);

  bool IsEmpty() const { return !m_set; }
  bool Matches(const LoginFingerprint& other) const;
  void Clear();

 private:
  std::array<uint8_t, 32> m_digest{};
  bool m_set = false;
};

}  // namespace im
