// Trace log: one process-wide writer, configured by SetDebugOption. Each message opens,
// appends to and closes the file under the trace lock, so lines of different threads
// never interleave within one message.
#include "frame/DebugTrace.hpp"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "frame/ExportEdge.hpp"
#include "frame/Locks.hpp"
#include "orvnotify/orvnotify.h"

namespace {

struct CDebugLog {
  const char* moduleName = "ORVNotify";
  std::string path;  // empty = standard output
  std::atomic<int> level{0};
  CCountedLock lock;
};

CDebugLog& Log() {
  // Destroyed after the library's unload step (source/library/Library.cpp), so traces during unload
  // still work, and a host that unloads the library gets its memory back.
  static CDebugLog log;
  return log;
}

}  // namespace

int DebugTraceLevel() { return Log().level.load(std::memory_order_relaxed); }

int DebugTrace(int level, const char* function, const char* format, ...) {
  CDebugLog& log = Log();
  if (log.level.load(std::memory_order_relaxed) < level) return 1;
  CLockGuard guard(&log.lock);
  guard.Acquire();
  FILE* out = stdout;
  if (!log.path.empty()) {
    out = std::fopen(log.path.c_str(), "a");
    if (out == nullptr) {
      std::fprintf(stdout, "%s: Can't write to log file!\n", log.moduleName);
      std::fflush(stdout);
      return 0;
    }
  }
  if (function != nullptr) std::fprintf(out, "%s(%s):", log.moduleName, function);
  va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
  std::fflush(out);
  if (out != stdout) std::fclose(out);
  return 1;
}

// Out of memory for the path keeps the old settings and answers the level in force.
extern "C" ORVNOTIFY_API int SetDebugOption(const char* logFile, int level) {
  CDebugLog& log = Log();
  if (level < 0) level = 0;
  if (level > 3) level = 3;
  return ExportEdge(log.level.load(), [&] {
    CLockGuard guard(&log.lock);
    guard.Acquire();
    log.path = (logFile != nullptr) ? logFile : "";
    return log.level.exchange(level);
  });
}
