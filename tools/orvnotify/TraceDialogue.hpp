// -v: the library's trace log read back through a pipe and shown on standard error as a
// dialogue, the way mail and HTTP clients show one: "> " what was sent, "< " what was
// received, "* " the rest, each line after the milliseconds since the command started.
// The library masks secrets in its trace already. Used from one thread at a time; the
// reader runs on a thread of its own between Start and Stop.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace cli {

// The dialogue lines of one trace record ("ORVNotify(Label):text"), without the time.
std::vector<std::string> DialogueLines(const std::string& record);

class TraceDialogue {
 public:
  // copyPath: where the raw trace goes as well (--trace), empty for nowhere.
  TraceDialogue(std::chrono::steady_clock::time_point start, std::string copyPath);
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
  int m_writeFd = -1;
  std::thread m_reader;
};

}  // namespace cli
