// Helpers for tests: temporary directories, files, peers' state and bounded polling.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace orvtest {

// A fresh directory under /tmp, removed with its contents at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

std::string ReadFile(const std::string& path);  // "" when missing
void WriteFile(const std::string& path, const std::string& bytes);

// The state directory of a running real peer (tests/peers/NAME.sh), from ORV_PEERS_DIR.
std::string PeerDir(const std::string& peer);
// A value the peer's start script wrote into its state directory (e.g. "port").
std::string PeerValue(const std::string& peer, const std::string& name);

// Polls until done() is true or the time runs out; returns done()'s last answer.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// The front end under test: ORVNOTIFY_CLI, else "orvnotify" from the path.
std::string CliPath();

// Runs a shell command; returns its exit status and fills its standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);

}  // namespace orvtest
