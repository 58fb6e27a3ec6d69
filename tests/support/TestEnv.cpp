/*
 * Small building blocks shared by the test peers and fixtures. PeerValue reads one-value files
 * below PeerDir through ReadFile, and WaitUntil turns any such check into a bounded wait. A
 * missing file reads as "", so callers can poll for a file that a peer has yet to write.
 */
#include "support/TestEnv.hpp"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace orvtest {

TempDir::TempDir() {
  char pattern[] = "/tmp/orvtest.XXXXXX";
  // mkdtemp replaces the X's in place, so the pattern has to be a writable array and holds the
  // real path afterwards.
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string PeerDir(const std::string& peer) {
  const char* base = std::getenv("ORV_PEERS_DIR");
  return std::string(base ? base : "/tmp/orvnotify-peers") + "/" + peer;
}

std::string PeerValue(const std::string& peer, const std::string& name) {
  // A script's echo ends the value with a newline: "162\\n" becomes "162".
  std::string v = ReadFile(PeerDir(peer) + "/" + name);
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The steady clock keeps the limit right when the system time is changed.
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One more check after the deadline catches a condition that came true during the last sleep,
  // and gives a limit of 0 one try.
  return done();
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // The output was read to its end first, so the command cannot block on a full pipe while pclose
  // waits for it.
  int status = ::pclose(p);
  if (output) *output = text;
  return WEXITSTATUS(status);
}

std::string CliPath() {
  const char* cli = std::getenv("ORVNOTIFY_CLI");
  return cli ? cli : "orvnotify";
}

}  // namespace orvtest
