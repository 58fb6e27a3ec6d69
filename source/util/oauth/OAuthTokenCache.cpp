// TokenCache: one JSON file per grant, replaced atomically.
#include "source/util/oauth/OAuthTokenCache.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "source/util/oauth/OAuthPrivateFile.hpp"

namespace oauth {
namespace {

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return "";
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

// A refresh-token file named relatively is the same grant wherever the caller runs.
std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

nlohmann::json KeyObject(const CacheKey& key) {
  return {{"token_url", key.tokenUrl},
          {"client_id", key.clientId},
          {"scope", key.scope},
          {"refresh_token_file", AbsolutePath(key.refreshTokenFile)}};
}

}  // namespace

std::string TokenCache::DefaultDirectory() {
  static const char kBelow[] = "/orvnotify/oauth";
  // XDG base directories are absolute paths only; a relative one is ignored.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + kBelow;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache" + kBelow;
  return "";
}

std::string TokenCache::EntryPath(const CacheKey& key) const {
  if (m_directory.empty()) return "";
  // NUL cannot occur in any of the four, so the joined text names exactly one key.
  const nlohmann::json object = KeyObject(key);
  std::string joined;
  for (const char* name : {"token_url", "client_id", "scope", "refresh_token_file"})
    joined += object[name].get<std::string>() + '\0';
  return m_directory + "/" + Sha256Hex(joined) + ".json";
}

bool TokenCache::Read(const CacheKey& key, std::time_t now, std::string* accessToken) const {
  const std::string path = EntryPath(key);
  std::string bytes;
  if (path.empty() || !ReadSmallFile(path, &bytes)) return false;
  const nlohmann::json entry = nlohmann::json::parse(bytes, nullptr, false);
  if (!entry.is_object()) return false;
  const nlohmann::json expected = KeyObject(key);
  for (const auto& item : expected.items())
    if (!entry.contains(item.key()) || entry[item.key()] != item.value()) return false;
  const auto token = entry.find("access_token");
  const auto expires = entry.find("expires_at");
  if (token == entry.end() || !token->is_string() || expires == entry.end() || !expires->is_number_integer())
    return false;
  if (expires->get<long long>() - kEarlySeconds <= static_cast<long long>(now)) return false;
  *accessToken = token->get<std::string>();
  return !accessToken->empty();
}

bool TokenCache::Write(const CacheKey& key, const std::string& accessToken, std::time_t expiresAt) const {
  const std::string path = EntryPath(key);
  if (path.empty() || !MakePrivateDirectories(m_directory)) return false;
  nlohmann::json entry = KeyObject(key);
  entry["access_token"] = accessToken;
  entry["expires_at"] = static_cast<long long>(expiresAt);
  return WritePrivateFile(path, entry.dump() + "\n");
}

void TokenCache::Lock(const CacheKey& key, const Deadline& deadline, GrantLock* lock) const {
  const std::string path = EntryPath(key);
  lock->m_held = path.empty() || !MakePrivateDirectories(m_directory);
  if (lock->m_held) return;
  lock->m_fd.Reset(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock->m_fd.Get() < 0) {
    lock->m_held = true;  // a lock that cannot be made must not stop the grant
    return;
  }
  const Deadline bound = deadline.IsSet() ? deadline : Deadline::In(kLockWaitMs);
  for (;;) {
    if (::flock(lock->m_fd.Get(), LOCK_EX | LOCK_NB) == 0) {
      lock->m_held = true;
      return;
    }
    if (bound.Expired()) return;
    ::usleep(5000);
  }
}

void TokenCache::Remove(const CacheKey& key) const {
  const std::string path = EntryPath(key);
  if (!path.empty()) ::unlink(path.c_str());
}

}  // namespace oauth
