// TokenCache: one entry per grant, written 0600, handed out until 60 s before expiry.
#include "source/util/oauth/OAuthTokenCache.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/TestEnv.hpp"

namespace {

using oauth::CacheKey;
using oauth::TokenCache;

const CacheKey kKey{"https://login.example/token", "client", "mail.send", "/etc/orv/refresh"};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(OAuthTokenCache, StoresPrivatelyAndReadsBack) {
  orvtest::TempDir dir;
  TokenCache cache(dir.File("orvnotify/oauth"));
  ASSERT_TRUE(cache.Write(kKey, "tok-1", 2000000000));
  std::string token;
  ASSERT_TRUE(cache.Read(kKey, 1000000000, &token));
  EXPECT_EQ(token, "tok-1");
  EXPECT_EQ(ModeOf(cache.EntryPath(kKey)), 0600u);
  EXPECT_EQ(ModeOf(dir.File("orvnotify/oauth")), 0700u);
  // Replaced, not appended to.
  ASSERT_TRUE(cache.Write(kKey, "tok-2", 2000000000));
  ASSERT_TRUE(cache.Read(kKey, 1000000000, &token));
  EXPECT_EQ(token, "tok-2");
  cache.Remove(kKey);
  EXPECT_FALSE(cache.Read(kKey, 1000000000, &token));
}

TEST(OAuthTokenCache, ExpiresSixtySecondsEarly) {
  orvtest::TempDir dir;
  TokenCache cache(dir.Path());
  const std::time_t expiry = 1700000000;
  ASSERT_TRUE(cache.Write(kKey, "tok", expiry));
  struct Case {
    long long secondsBeforeExpiry;
    bool handedOut;
  };
  for (const Case& c : {Case{3600, true}, Case{61, true}, Case{60, false}, Case{30, false}, Case{0, false},
                        Case{-10, false}}) {
    std::string token;
    EXPECT_EQ(cache.Read(kKey, expiry - c.secondsBeforeExpiry, &token), c.handedOut) << c.secondsBeforeExpiry;
  }
}

TEST(OAuthTokenCache, EachPartOfTheGrantHasItsOwnEntry) {
  orvtest::TempDir dir;
  TokenCache cache(dir.Path());
  ASSERT_TRUE(cache.Write(kKey, "original", 2000000000));
  CacheKey others[] = {kKey, kKey, kKey, kKey, kKey};
  others[0].tokenUrl = "https://other.example/token";
  others[1].clientId = "client2";
  others[2].scope = "mail.read";
  others[3].refreshTokenFile = "/etc/orv/refresh2";
  others[4].refreshTokenFile = "";
  for (const CacheKey& key : others) {
    std::string token;
    EXPECT_NE(cache.EntryPath(key), cache.EntryPath(kKey));
    EXPECT_FALSE(cache.Read(key, 1000000000, &token)) << key.tokenUrl << key.clientId << key.scope;
  }
  // Joining the parts cannot make two keys one.
  EXPECT_NE(cache.EntryPath({"a", "bc", "", ""}), cache.EntryPath({"ab", "c", "", ""}));
}

TEST(OAuthTokenCache, EntryOfAnotherKeyIsNotHandedOut) {
  orvtest::TempDir dir;
  TokenCache cache(dir.Path());
  CacheKey other = kKey;
  other.clientId = "intruder";
  ASSERT_TRUE(cache.Write(other, "foreign", 2000000000));
  // Someone copies the other entry over this key's file: its recorded key does not match.
  orvtest::WriteFile(cache.EntryPath(kKey), orvtest::ReadFile(cache.EntryPath(other)));
  std::string token;
  EXPECT_FALSE(cache.Read(kKey, 1000000000, &token));
  orvtest::WriteFile(cache.EntryPath(kKey), "not json");
  EXPECT_FALSE(cache.Read(kKey, 1000000000, &token));
}

TEST(OAuthTokenCache, DefaultDirectoryFollowsXdg) {
  const char* savedCache = std::getenv("XDG_CACHE_HOME");
  const std::string saved = savedCache ? savedCache : "";
  ::setenv("XDG_CACHE_HOME", "/var/cache/someone", 1);
  EXPECT_EQ(TokenCache::DefaultDirectory(), "/var/cache/someone/orvnotify/oauth");
  ::setenv("XDG_CACHE_HOME", "relative/dir", 1);
  ::setenv("HOME", "/home/op", 1);
  EXPECT_EQ(TokenCache::DefaultDirectory(), "/home/op/.cache/orvnotify/oauth");
  if (savedCache) ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_CACHE_HOME");
}

TEST(OAuthTokenCache, WithoutDirectoryNothingIsCached) {
  TokenCache cache("");
  std::string token;
  EXPECT_FALSE(cache.Write(kKey, "tok", 2000000000));
  EXPECT_FALSE(cache.Read(kKey, 1000000000, &token));
}

}  // namespace
