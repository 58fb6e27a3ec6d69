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

// "[%s(%d)]" with the source path and line, as every detail line ends.
#define ORV_POS __FILE__, __LINE__
