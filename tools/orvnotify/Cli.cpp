#include "Cli.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include "orvnotify/orvnotify.h"

namespace cli {

namespace {
std::vector<Command>& CommandList() {
  static std::vector<Command> list;
  return list;
}
std::vector<DemoStep>& DemoList() {
  static std::vector<DemoStep> list;
  return list;
}
}  // namespace

Registration::Registration(const Command& command) { CommandList().push_back(command); }
const std::vector<Command>& Commands() { return CommandList(); }
DemoRegistration::DemoRegistration(const DemoStep& step) { DemoList().push_back(step); }
const std::vector<DemoStep>& DemoSteps() { return DemoList(); }

int Fail(const char* channel, int code) {
  std::fprintf(stderr, "orvnotify: %s: %d %s\n", channel, code, ORVNotifyResultText(code));
  return kExitFailed;
}

int Usage(const char* channel, const std::string& text) {
  std::fprintf(stderr, "orvnotify: %s: %s\nTry 'orvnotify %s --help'.\n", channel, text.c_str(), channel);
  return kExitUsage;
}

std::string MessageArgument(const std::string& arg) {
  if (arg != "-") return arg;
  std::ostringstream all;
  all << std::cin.rdbuf();
  return all.str();
}

bool ReadSecretFile(const std::string& path, std::string* secret) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::getline(in, *secret);
  if (!secret->empty() && secret->back() == '\r') secret->pop_back();
  return true;
}

bool ParseUnsigned(const char* text, unsigned long max, unsigned long* value) {
  if (text == nullptr || *text == '\0' || *text == '-' || *text == '+' || *text == ' ') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(text, &end, 0);
  if (errno != 0 || *end != '\0' || v > max) return false;
  *value = v;
  return true;
}

ScopedFd::~ScopedFd() {
  if (m_fd >= 0) ::close(m_fd);
}

void ApplyTraceOptions(const std::string& file, int level) {
  if (!file.empty() || level > 0) SetDebugOption(file.c_str(), level > 0 ? level : 3);
}

}  // namespace cli
