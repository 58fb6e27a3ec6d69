/*
 * Turns the library's trace on into a file of its own directory and off again at destruction, and
 * reads the file afresh for every query, so Text and Count see what was logged so far.
 */
#include "support/TraceCapture.hpp"

#include "orvnotify/orvnotify.h"

namespace orvtest {

TraceCapture::TraceCapture() { SetDebugOption(m_dir.File("trace.log").c_str(), 3); }

// The body runs before m_dir is destroyed, so tracing is off by the time the directory is removed.
TraceCapture::~TraceCapture() { SetDebugOption(nullptr, 0); }

std::string TraceCapture::Text() const { return ReadFile(m_dir.File("trace.log")); }

size_t TraceCapture::Count(const std::string& text) const {
  std::string log = Text();
  size_t n = 0;
  // The search moves on by one character, so overlapping matches count: "aa" occurs twice in
  // "aaa". An empty text counts as 0.
  for (size_t at = log.find(text); at != std::string::npos && !text.empty(); at = log.find(text, at + 1)) ++n;
  return n;
}

}  // namespace orvtest
