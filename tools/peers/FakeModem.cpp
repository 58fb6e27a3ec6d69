#include "FakeModem.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace orvtest {

namespace {

// Numeric result codes of V.250 for the words the scripts use.
int NumericCode(const std::string& word) {
  static const char* const kWords[] = {"OK",           "CONNECT",     "RING", "NO CARRIER", "ERROR",
                                       "CONNECT 1200", "NO DIALTONE", "BUSY", "NO ANSWER"};
  for (int i = 0; i < 9; ++i)
    if (::strcasecmp(word.c_str(), kWords[i]) == 0) return i;
  return 4;  // ERROR
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && ::strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

void SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

ModemReply ModemReply::Word(const std::string& word, int delayMs) {
  ModemReply reply;
  reply.word = word;
  reply.delayMs = delayMs;
  return reply;
}

ModemReply ModemReply::Silence() { return ModemReply(); }

ModemReply ModemReply::Raw(const std::string& bytes) {
  ModemReply reply;
  reply.raw = bytes;
  return reply;
}

ModemReply ModemReply::Cut(const std::string& word, size_t cutAt, int pauseMs) {
  ModemReply reply = Word(word);
  reply.cutAt = cutAt;
  reply.cutPauseMs = pauseMs;
  return reply;
}

FakeModem::FakeModem() {
  // Non-blocking, so that a client that stops reading cannot stall the modem's writes.
  m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  char name[128];
  if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
      ::ptsname_r(m_master, name, sizeof name) != 0) {
    if (m_master >= 0) ::close(m_master);
    throw std::runtime_error("no pseudo-terminal");
  }
  m_slavePath = name;
  m_slaveKeeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_slaveKeeper < 0) {
    ::close(m_master);
    throw std::runtime_error("cannot open the pseudo-terminal's slave");
  }
  // Raw from the start: no line discipline may echo the modem's own answers back to it.
  termios tio{};
  ::tcgetattr(m_slaveKeeper, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(m_slaveKeeper, TCSANOW, &tio);
}

FakeModem::~FakeModem() {
  Stop();
  if (m_slaveKeeper >= 0) ::close(m_slaveKeeper);
  if (m_master >= 0) ::close(m_master);
}

FakeModem& FakeModem::On(const std::string& prefix, const std::vector<ModemReply>& replies) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_script[prefix] = replies;
  m_used[prefix] = 0;
  return *this;
}

void FakeModem::Start() {
  m_stop = false;
  m_thread = std::thread([this] { Run(); });
}

void FakeModem::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

void FakeModem::SendRaw(const std::string& bytes) { WriteAll(bytes); }

std::string FakeModem::Received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received;
}

std::vector<FakeModem::Command> FakeModem::Commands() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_commands;
}

std::vector<std::string> FakeModem::CommandTexts() const {
  std::vector<std::string> texts;
  for (const Command& c : Commands()) texts.push_back(c.text);
  return texts;
}

int FakeModem::GapMs(const Command& earlier, const Command& later) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(later.at - earlier.at).count());
}

void FakeModem::WriteAll(const std::string& bytes) {
  size_t done = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
    ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else {
      SleepMs(5);
    }
  }
}

void FakeModem::Run() {
  std::string line;
  while (!m_stop) {
    pollfd p{m_master, POLLIN, 0};
    int ready = ::poll(&p, 1, 50);
    if (ready <= 0 || !(p.revents & POLLIN)) continue;
    char buffer[256];
    ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0) continue;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_received.append(buffer, static_cast<size_t>(n));
    }
    for (ssize_t i = 0; i < n; ++i) {
      char c = buffer[i];
      // A modem echoes each character as it arrives, so the echo of a command precedes
      // its result even for the command that turns echo off.
      if (m_echo) WriteAll(std::string(1, c));
      if (c == '\r') {
        Execute(line);
        line.clear();
      } else if (c != '\n') {
        line += c;
      }
    }
  }
}

void FakeModem::Execute(const std::string& line) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.push_back({line, std::chrono::steady_clock::now()});
  }
  if (!StartsWithIgnoringCase(line, "AT")) return;  // "+++" and noise get no answer
  for (size_t i = 2; i < line.size(); ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
    char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (c == 'D') break;  // the rest is the dial string
    if (c == '&') {
      i += 2;
    } else if (c == 'Z') {
      m_echo = true;
      m_verbose = true;
    } else if (c == 'E') {
      m_echo = next != '0';
    } else if (c == 'V') {
      m_verbose = next != '0';
    }
  }
  ModemReply reply = ModemReply::Word("OK");
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string* best = nullptr;
    for (const auto& entry : m_script)
      if (StartsWithIgnoringCase(line, entry.first) && (best == nullptr || entry.first.size() > best->size()))
        best = &entry.first;
    if (best != nullptr) {
      const std::vector<ModemReply>& replies = m_script[*best];
      size_t& used = m_used[*best];
      if (!replies.empty()) reply = replies[used < replies.size() ? used : replies.size() - 1];
      ++used;
    }
  }
  Reply(reply);
}

void FakeModem::Reply(const ModemReply& reply) {
  SleepMs(reply.delayMs);
  auto format = [this](const std::string& word) {
    return m_verbose ? "\r\n" + word + "\r\n" : std::to_string(NumericCode(word)) + "\r";
  };
  for (const std::string& info : reply.before) WriteAll("\r\n" + info + "\r\n");
  if (reply.word.empty() && reply.raw.empty()) return;
  std::string bytes = reply.raw.empty() ? format(reply.word) : reply.raw;
  if (reply.cutAt > 0 && reply.cutAt < bytes.size()) {
    WriteAll(bytes.substr(0, reply.cutAt));
    SleepMs(reply.cutPauseMs);
    WriteAll(bytes.substr(reply.cutAt));
  } else {
    WriteAll(bytes);
  }
}

ScopedComDevices::ScopedComDevices() {
  char pattern[] = "/tmp/orvcom.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_dir = pattern;
  if (const char* previous = std::getenv("ORVNOTIFY_COM_DEVICE")) {
    m_hadPrevious = true;
    m_previous = previous;
  }
  ::setenv("ORVNOTIFY_COM_DEVICE", (m_dir + "/COM%d").c_str(), 1);
}

ScopedComDevices::~ScopedComDevices() {
  if (m_hadPrevious)
    ::setenv("ORVNOTIFY_COM_DEVICE", m_previous.c_str(), 1);
  else
    ::unsetenv("ORVNOTIFY_COM_DEVICE");
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
}

std::string ScopedComDevices::PathOf(int index) const { return m_dir + "/COM" + std::to_string(index + 1); }

void ScopedComDevices::Link(int index, const std::string& target) {
  std::error_code ec;
  std::filesystem::remove(PathOf(index), ec);
  std::filesystem::create_symlink(target, PathOf(index));
}

}  // namespace orvtest
