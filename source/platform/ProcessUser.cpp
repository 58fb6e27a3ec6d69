// CurrentProcessUser: the real user id and its name from the user database.
#include "source/platform/ProcessUser.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

ProcessUser CurrentProcessUser() {
  ProcessUser user;
  uid_t uid = ::getuid();
  user.uid = uid;
  // 1048 bytes, as much as the token's user record could fill, grown when too small.
  std::vector<char> buffer(1048);
  struct passwd entry;
  struct passwd* found = nullptr;
  for (int tries = 0; tries < 6; ++tries) {
    int rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (rc != ERANGE) break;
    buffer.resize(buffer.size() * 4);
  }
  if (found != nullptr && found->pw_name != nullptr) user.name = found->pw_name;
  return user;
}
