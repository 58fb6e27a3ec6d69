// The library's trace log read back through a pipe and rendered on standard error while
// the call runs: for -v as a dialogue, the way mail and HTTP clients show one ("> " what
// was sent, "< " what was received, "* " the rest, each line after the milliseconds since
// the command started; the library masks secrets in its trace already), or as a
// command's own progress. Used from one thread at a time; the renderer runs on the
// reader's thread between Start and Stop.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace cli {

// The dialogue lines of one trace record ("ORVNotify(Label):text"), without the time.
std::vector<std::string> DialogueLines(const std::string& record);

// What one trace record shows on standard error (with its own line ends), given the
// milliseconds since the start. An empty record marks the end of the call.
using TraceRenderer = std::function<std::string(const std::string& record, long long ms)>;
// The -v dialogue: DialogueLines, each after "[   12 ms] ".
TraceRenderer DialogueRenderer();

class TraceDialogue {
 public:
  // copyPath: where the raw trace goes as well (--trace), empty for nowhere.
  TraceDialogue(std::chrono::steady_clock::time_point start, std::string copyPath, TraceRenderer renderer);
  ~TraceDialogue();
  TraceDialogue(const TraceDialogue&) = delete;
  TraceDialogue& operator=(const TraceDialogue&) = delete;

  // Points the trace log at the pipe (level 3); false when no pipe could be made.
  bool Start();
  // Turns the trace off, shows what is still in the pipe and ends the reader.
  void Stop();

 private:
  void Read(int fd);
  void Show(const std::string& record);

  std::chrono::steady_clock::time_point m_start;
  std::string m_copyPath;
  TraceRenderer m_renderer;
  int m_writeFd = -1;
  std::thread m_reader;
};

}  // namespace cli
