// Spooler back end that keeps documents as files: queue Q is the directory ROOT/Q, and
// each document becomes ROOT/Q/job-XXXXXX.pdf, written under a ".part" name and renamed
// when complete. Queue names are single path components.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "modules/print/Spooler.hpp"

namespace spooler {

namespace {

// Names that pass stay direct children of the root: a slash would reach deeper, and "." or ".."
// would name the root itself or its parent.
bool IsQueueName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// stat follows symbolic links, so a link to a directory counts as one. Any stat error reads as
// false.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class FileJob : public SpoolJob {
 public:
  explicit FileJob(std::string dir) : m_dir(std::move(dir)) {}
  // A job dropped before Finish succeeds leaves no partial file. m_part keeps its value after the
  // rename, so m_finished is what stops the unlink.
  ~FileJob() override {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_part.empty() && !m_finished) ::unlink(m_part.c_str());
  }

  const SpoolMedia& Media() const override { return m_media; }

  bool Start(const std::string& title) override {
    (void)title;
    std::string pattern = m_dir + "/job-XXXXXX.pdf.part";
    // The 9 is the length of ".pdf.part"; mkstemps fills in the six X before that suffix, in the
    // string itself.
    m_fd = ::mkstemps(&pattern[0], 9);
    if (m_fd < 0) return Failed();
    // Set only once the file exists, so the destructor has nothing to unlink after a failed Start.
    m_part = pattern;
    return true;
  }

  bool Write(const unsigned char* data, size_t size) override {
    if (m_fd < 0) return false;
    while (size > 0) {
      ssize_t n = ::write(m_fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Failed();
      // write may take only part of the data: if 4096 of 10000 bytes go out, the loop continues
      // with the remaining 5904.
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  bool Finish() override {
    if (m_fd < 0) return false;
    int rc = ::close(m_fd);
    // Cleared whether or not close succeeded, so the destructor cannot close the same number
    // twice.
    m_fd = -1;
    if (rc != 0) return Failed();
    // Drops the five characters of ".part": job-Ab12Cd.pdf.part becomes job-Ab12Cd.pdf.
    std::string done = m_part.substr(0, m_part.size() - 5);
    if (::rename(m_part.c_str(), done.c_str()) != 0) return Failed();
    m_finished = true;
    return true;
  }

  int LastError() const override { return m_lastError; }

 private:
  // Reads errno, so it must run before another call can change it.
  bool Failed() {
    m_lastError = errno;
    return false;
  }

  std::string m_dir;
  SpoolMedia m_media;
  std::string m_part;
  int m_fd = -1;
  bool m_finished = false;
  int m_lastError = 0;
};

}  // namespace

bool ListDirectoryQueues(const std::string& root, std::vector<std::string>* names) {
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return false;
  std::vector<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    std::string path = root + '/';
    path += name;
    if (name[0] != '.' && IsDirectory(path)) found.push_back(name);
  }
  ::closedir(dir);
  // readdir promises no order. Only the new names are sorted, and they are appended to what the
  // caller already has.
  std::sort(found.begin(), found.end());
  names->insert(names->end(), found.begin(), found.end());
  return true;
}

std::unique_ptr<SpoolJob> OpenDirectoryQueue(const std::string& root, const std::string& name) {
  if (!IsQueueName(name) || !IsDirectory(root + "/" + name)) return nullptr;
  return std::make_unique<FileJob>(root + "/" + name);
}

}  // namespace spooler
