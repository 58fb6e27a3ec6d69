// CRegistry: keys as directories, values in one file per key (RegistryValues.hpp).
#include "source/platform/Registry.hpp"
#include "source/platform/RegistryRoot.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "source/platform/RegistryValues.hpp"
#include "source/util/file/UniqueFd.hpp"

namespace {

// Stores each key as a directory below the registry root and reaches it by walking the key path
// one name at a time from the root's descriptor. An open key is held as its directory's
// descriptor, so later reads and writes need not resolve the path again. A read loads and parses
// the whole value file without a lock; a change takes the directory lock, loads the values, edits
// the map and replaces the file by rename. Deleting a key closes it, opens its parent and removes
// the directory from the leaves up.
const char kValuesFile[] = ".values";

using registryvalues::ParseValues;
using registryvalues::SerializeValues;
using registryvalues::Value;
using registryvalues::ValueMap;

// Holds flock() on a key directory for one read-modify-write of its value file.
class DirLock {
 public:
  // The lock belongs to this opening of the directory, so two objects on one key exclude each
  // other even inside one process. A wait interrupted by a signal is started again.
  explicit DirLock(int fd) : m_fd(fd) {
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~DirLock() { ::flock(m_fd, LOCK_UN); }
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

 private:
  int m_fd;
};

// Empty names are kept, so a leading, doubled or trailing backslash shows up as an empty name that
// IsSafeName refuses. The result holds at least one name, which DeleteKeyTree relies on when it
// takes the last.
std::vector<std::string> SplitKeyPath(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    names.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

bool IsSafeName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos;
}

// A stored name never starts with "." (the key's own files do) and keeps "%" for escapes.
std::string EncodeName(const std::string& name) {
  std::string out;
  // ".values" becomes "%2Evalues" and "50%" becomes "50%25", while "a.b" stays as it is. Escaping
  // "%" keeps different names apart: ".a" is stored as "%2Ea", but "%2Ea" as "%252Ea".
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '%')
      out += "%25";
    else if (c == '.' && i == 0)
      out += "%2E";
    else
      out += c;
  }
  return out;
}

// A missing value file is an empty key.
bool LoadValues(int dirFd, ValueMap* values) {
  UniqueFd fd(::openat(dirFd, kValuesFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Get() < 0) return errno == ENOENT;
  std::string bytes;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
    // Checked after each chunk, so an oversized file is given up soon after it passes the limit
    // instead of being read whole.
    if (bytes.size() > CRegistry::kMaxValuesFileBytes) return false;
  }
  return ParseValues(bytes, values);
}

// Writes a temporary file beside the value file and renames it over, so that a reader
// sees the old values or the new ones, never a torn file.
bool StoreValues(int dirFd, const ValueMap& values) {
  static std::atomic<unsigned> counter{0};
  std::string bytes = SerializeValues(values);
  if (bytes.size() > CRegistry::kMaxValuesFileBytes) return false;
  // The process id and the counter keep concurrent writers on different names, and the leading dot
  // keeps the file clear of stored subkey names.
  std::string temp = std::string(kValuesFile) + ".tmp." + std::to_string(::getpid()) + "." +
                     std::to_string(counter.fetch_add(1));
  UniqueFd fd(::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.Get() < 0) return false;
  // The data is flushed to disk before the rename, so that a crash does not leave the value file's
  // name on unwritten contents.
  bool ok = WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
  // Closed by hand because close can report a failed write too; Release stops fd from closing the
  // descriptor a second time.
  ok = (::close(fd.Release()) == 0) && ok;
  if (ok) ok = ::renameat(dirFd, temp.c_str(), dirFd, kValuesFile) == 0;
  if (!ok) ::unlinkat(dirFd, temp.c_str(), 0);
  return ok;
}

bool MakeDirectories(const std::string& path) {
  std::string partial;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    // "/var/lib" gives "", "/var" and "/var/lib" in turn; the empty one is skipped.
    partial = path.substr(0, slash);
    if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    pos = slash + 1;
  }
  return true;
}

// Deletes the directory name under parentFd with everything in it.
bool DeleteTree(int parentFd, const char* name, int depth) {
  // A path of 259 characters holds at most 130 names (130 single characters and 129 backslashes),
  // so the limit covers the deepest key a path can name.
  if (depth > CRegistry::kMaxTreeDepth) return false;
  int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // On success the stream owns fd and closedir closes it; only the failure branch closes it
  // directly.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  // Take the first entry again and again: deleting while reading would skip entries.
  while (ok) {
    ::rewinddir(dir);
    struct dirent* entry;
    std::string child;
    bool childIsDir = false;
    errno = 0;
    while ((entry = ::readdir(dir)) != nullptr) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      child = entry->d_name;
      struct stat st;
      childIsDir = ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      break;
    }
    if (child.empty()) break;
    // A failed delete ends the loop; otherwise the rewind would bring up the same entry for ever.
    ok = childIsDir ? DeleteTree(fd, child.c_str(), depth + 1) : ::unlinkat(fd, child.c_str(), 0) == 0;
  }
  ::closedir(dir);
  return ok && ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

}  // namespace

CRegistry::CRegistry(const char* keyPath) { SetKeyPath(keyPath); }

CRegistry::~CRegistry() { Close(); }

void CRegistry::SetKeyPath(const char* keyPath) {
  // The open descriptor belongs to the old path, so it must go before the path changes.
  Close();
  m_path = keyPath ? keyPath : "";
}

std::string CRegistry::RootDirectory() { return RegistryRootDirectory(); }

bool CRegistry::IsSafeKeyPath(const std::string& keyPath) {
  if (keyPath.empty() || keyPath.size() > kMaxKeyPath) return false;
  for (const std::string& name : SplitKeyPath(keyPath))
    if (!IsSafeName(name)) return false;
  return true;
}

bool CRegistry::Open() { return OpenKey(false); }

bool CRegistry::Create() { return OpenKey(true); }

bool CRegistry::OpenKey(bool create) {
  Close();
  m_missing = false;
  if (!IsSafeKeyPath(m_path)) return false;
  std::string root = RootDirectory();
  if (create && !MakeDirectories(root)) return false;
  UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0) {
    m_missing = errno == ENOENT;
    return false;
  }
  for (const std::string& name : SplitKeyPath(m_path)) {
    std::string stored = EncodeName(name);
    // EEXIST is accepted because the key may be there already or another process may just have
    // made it; the openat below then finds out whether it is a directory.
    if (create && ::mkdirat(fd.Get(), stored.c_str(), 0755) != 0 && errno != EEXIST) return false;
    UniqueFd next(::openat(fd.Get(), stored.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0) {
      // Only ENOENT counts as missing; a denied permission, for example, leaves Missing() false.
      m_missing = errno == ENOENT;
      return false;
    }
    fd.Reset(next.Release());
  }
  m_fd = fd.Release();
  return true;
}

bool CRegistry::EnsureOpen() { return IsOpen() || Create(); }

void CRegistry::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool CRegistry::ReadString(const char* name, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  std::memset(buffer, 0, size);
  if (name == nullptr || !EnsureOpen()) return false;
  ValueMap values;
  if (!LoadValues(m_fd, &values)) return false;
  auto it = values.find(name);
  // A text of 7 bytes needs a size of 8. The terminator is not copied; the zeroed buffer supplies
  // it.
  if (it == values.end() || it->second.type != 's' || it->second.data.size() >= size) return false;
  std::memcpy(buffer, it->second.data.data(), it->second.data.size());
  return true;
}

bool CRegistry::ReadDword(const char* name, uint32_t* value) {
  if (name == nullptr || value == nullptr || !EnsureOpen()) return false;
  ValueMap values;
  if (!LoadValues(m_fd, &values)) return false;
  auto it = values.find(name);
  if (it == values.end() || it->second.type != 'd') return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(it->second.data.c_str(), &end, 10);
  // 4294967295 is accepted and 4294967296 refused; on failure *value keeps what it held.
  if (it->second.data.empty() || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

namespace {
template <typename Change>
bool UpdateValues(int dirFd, Change change) {
  // The lock spans load and store; without it two writers could start from the same values and the
  // later rename would drop the other's change. It sits on the directory because each store
  // replaces the value file, and a lock on that file would stay with the old one.
  DirLock lock(dirFd);
  ValueMap values;
  if (!LoadValues(dirFd, &values)) return false;
  if (!change(&values)) return false;
  return StoreValues(dirFd, values);
}
}  // namespace

bool CRegistry::WriteString(const char* name, const char* text) {
  if (name == nullptr || !EnsureOpen()) return false;
  return UpdateValues(m_fd, [&](ValueMap* values) {
    (*values)[name] = Value{'s', text ? text : ""};
    return true;
  });
}

bool CRegistry::WriteDword(const char* name, uint32_t value) {
  if (name == nullptr || !EnsureOpen()) return false;
  return UpdateValues(m_fd, [&](ValueMap* values) {
    (*values)[name] = Value{'d', std::to_string(value)};
    return true;
  });
}

bool CRegistry::DeleteValue(const char* name) {
  if (name == nullptr || !EnsureOpen()) return false;
  // An absent name makes this false, which also skips rewriting the file.
  return UpdateValues(m_fd, [&](ValueMap* values) { return values->erase(name) == 1; });
}

bool CRegistry::DeleteKeyTree() {
  // Open rather than EnsureOpen, so that deleting a missing key fails instead of creating it
  // first.
  if (!IsOpen() && !Open()) return false;
  Close();
  // Reach the parent again by path and delete the key's directory below it.
  std::vector<std::string> names = SplitKeyPath(m_path);
  std::string last = EncodeName(names.back());
  names.pop_back();
  std::string parentPath;
  for (const std::string& n : names) parentPath += (parentPath.empty() ? "" : "\\") + n;
  int parentFd;
  // The parent of "A\B\C" is "A\B". A top-level key has the root as its parent, which no CRegistry
  // can open since an empty path is refused.
  if (parentPath.empty()) {
    parentFd = ::open(RootDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } else {
    CRegistry parent(parentPath.c_str());
    if (!parent.Open()) return false;
    // The duplicate stays valid after parent's destructor closes its own descriptor at the end of
    // this block.
    parentFd = ::dup(parent.m_fd);
  }
  if (parentFd < 0) return false;
  bool ok = DeleteTree(parentFd, last.c_str(), 0);
  ::close(parentFd);
  return ok;
}
