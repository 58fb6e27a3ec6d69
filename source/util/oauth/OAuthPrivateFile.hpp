// Files that hold secrets (refresh tokens, cached access tokens): read the first line,
// write the whole file atomically (a temporary file of mode 0600 beside it, fsync,
// rename), so that a reader never sees a torn token and no other user can read one.
// Safe on any thread; writers of one path race only as rename does (the last one wins).
#pragma once

#include <string>

namespace oauth {

// The first line of path without its line end (CR LF or LF), at most kMaxLine bytes;
// "-" reads standard input. False when it cannot be read or the line is empty.
bool ReadFirstLine(const std::string& path, std::string* line);
constexpr size_t kMaxLine = 16384;

// The whole file, at most kMaxLine bytes. False when missing or longer.
bool ReadSmallFile(const std::string& path, std::string* bytes);

// Writes bytes to path atomically with mode 0600 (whatever the umask).
bool WritePrivateFile(const std::string& path, const std::string& bytes);

// Creates path and its missing parents with mode 0700. False when it cannot.
bool MakePrivateDirectories(const std::string& path);

}  // namespace oauth
