// The process-wide trace log. A line is "ORVNotify(Label):" and the formatted text;
// detail lines end with the source position ORV_POS_FMT / ORV_POS.
#pragma once

#define ORV_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))

// Levels: 1 failure, 2 warning or fall-back, 3 progress and traffic, 4 internal detail
// (never written: the level stops at 3).
enum { ORV_TRACE_ERROR = 1, ORV_TRACE_WARN = 2, ORV_TRACE_INFO = 3, ORV_TRACE_DETAIL = 4 };

// Returns 1 when written or skipped, 0 when the log file cannot be opened.
int DebugTrace(int level, const char* function, const char* format, ...) ORV_PRINTF(3, 4);

// The configured level, for callers that would build an expensive dump.
int DebugTraceLevel();

// The source path from the repository's root ("source/util/net/OrvSocket.cpp") however
// the compiler was handed the file: the build maps the absolute path's prefix away, and
// a compiler cache with a base directory hands it over relative to the build directory
// ("../../source/..."; the cache does not hash -fmacro-prefix-map, so the object may come
// from such a build).
constexpr const char* OrvSourcePath(const char* file) {
  while (file[0] == '.' && file[1] == '.' && file[2] == '/') file += 3;
  return file;
}

// "[%s(%d)]" with the source path and line, as every detail line ends.
#define ORV_POS ([] { constexpr const char* kPath = OrvSourcePath(__FILE__); return kPath; }()), __LINE__
