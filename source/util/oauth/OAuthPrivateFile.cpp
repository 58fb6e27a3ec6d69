// Secret files: first-line reads and atomic 0600 writes.
#include "source/util/oauth/OAuthPrivateFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "source/util/file/UniqueFd.hpp"

namespace oauth {
namespace {

// Up to limit + 1 bytes, so that the caller sees an over-long file as one.
bool ReadUpTo(int fd, size_t limit, bool stopAtLineEnd, std::string* bytes) {
  char chunk[4096];
  while (bytes->size() <= limit) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    bytes->append(chunk, static_cast<size_t>(n));
    if (stopAtLineEnd && bytes->find('\n') != std::string::npos) break;
  }
  return true;
}

}  // namespace

bool ReadFirstLine(const std::string& path, std::string* line) {
  // Standard input stays open for whoever reads it next.
  UniqueFd file(path == "-" ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const int fd = path == "-" ? STDIN_FILENO : file.Get();
  if (fd < 0) return false;
  std::string bytes;
  if (!ReadUpTo(fd, kMaxLine, true, &bytes)) return false;
  bytes = bytes.substr(0, bytes.find('\n'));
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  if (bytes.empty() || bytes.size() > kMaxLine) return false;
  *line = bytes;
  return true;
}

bool ReadSmallFile(const std::string& path, std::string* bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.Get() < 0) return false;
  bytes->clear();
  return ReadUpTo(fd.Get(), kMaxLine, false, bytes) && bytes->size() <= kMaxLine;
}

bool WritePrivateFile(const std::string& path, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  const std::string temp =
      path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.Get() < 0) return false;
  // The umask can only narrow 0600, but a file made by someone else's umask of 0 must not
  // widen it either: set it explicitly.
  bool ok = ::fchmod(fd.Get(), 0600) == 0 && WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
  ok = ::close(fd.Release()) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool MakePrivateDirectories(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string partial = path.substr(0, pos);
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace oauth
