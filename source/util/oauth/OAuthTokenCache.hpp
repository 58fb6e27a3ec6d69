// The cache of granted access tokens: one file per grant under
// $XDG_CACHE_HOME/orvnotify/oauth/ (else ~/.cache/orvnotify/oauth/), mode 0600 in a 0700
// directory. A grant is its token URL, client id, scope and refresh-token file together,
// so two clients never share a token; the file name is the SHA-256 of those four
// (lower-case hex, ".json"), its content
//   {"token_url":..., "client_id":..., "scope":..., "refresh_token_file":...,
//    "access_token":..., "expires_at": UNIX-SECONDS}
// A token is handed out until kEarlySeconds before expires_at; one without a known
// lifetime is not cached. Beside each entry, "<name>.lock" serialises its grants
// (GrantLock). Safe on any thread (files are replaced atomically).
#pragma once

#include <ctime>
#include <string>

#include "source/util/file/UniqueFd.hpp"
#include "source/util/net/Deadline.hpp"

namespace oauth {

struct CacheKey {
  std::string tokenUrl;
  std::string clientId;
  std::string scope;
  std::string refreshTokenFile;  // "" for client_credentials; made absolute by the cache
};

class TokenCache {
 public:
  static constexpr long long kEarlySeconds = 60;

  // The default directory (above); "" when neither XDG_CACHE_HOME nor HOME is an
  // absolute path: nothing is cached then.
  static std::string DefaultDirectory();

  explicit TokenCache(std::string directory = DefaultDirectory()) : m_directory(std::move(directory)) {}

  // The path of the key's entry ("" without a directory).
  std::string EntryPath(const CacheKey& key) const;
  // The token when an entry is there, belongs to the key and is valid at now + kEarlySeconds.
  bool Read(const CacheKey& key, std::time_t now, std::string* accessToken) const;
  // Stores the token until expiresAt; false when it could not be written (or no directory).
  bool Write(const CacheKey& key, const std::string& accessToken, std::time_t expiresAt) const;
  // Forgets the key's token (a server refused it).
  void Remove(const CacheKey& key) const;

  // One grant of a key at a time, across threads and processes: an exclusive flock on
  // the entry's ".lock" file, held while the holder lives. A second caller waits (until
  // the deadline, kLockWaitMs without one) and then finds the first one's token; with a
  // rotating refresh token a second refresh with the old one would be refused.
  class GrantLock {
   public:
    bool Held() const { return m_held; }

   private:
    friend class TokenCache;
    UniqueFd m_fd;
    bool m_held = false;
  };
  static constexpr int kLockWaitMs = 30000;
  // Held() false when the deadline passed first; without a directory nothing needs
  // locking and it counts as held.
  void Lock(const CacheKey& key, const Deadline& deadline, GrantLock* lock) const;

 private:
  std::string m_directory;
};

}  // namespace oauth
