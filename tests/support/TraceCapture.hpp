// The library's trace log written to a fresh file for the lifetime of the object, at
// level 3; the log goes back to level 0 (off) at the end.
#pragma once

#include <string>

#include "support/TestEnv.hpp"

namespace orvtest {

class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  std::string Text() const;
  // How often text occurs in the log.
  size_t Count(const std::string& text) const;

 private:
  TempDir m_dir;
};

}  // namespace orvtest
