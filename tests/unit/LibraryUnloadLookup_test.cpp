// A host that unloads the library while a name lookup its call gave up on is still
// running: the lookup's thread runs the library's code to its end, so the library must
// stay mapped until then (the process must not crash when the thread resumes), in a
// network of the test's own whose DNS server never answers (SilentDns.hpp).
// dlopen host: SilentDns PrivateHosts
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "orvnotify/orvnotify.h"
#include "support/SilentDns.hpp"

namespace {

auto* const g_network = static_cast<orvtest::SilentDnsEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new orvtest::SilentDnsEnvironment("")));

std::string LibraryPath() {
  const char* dir = std::getenv("ORV_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/lib/liborvnotify.so.1";
}

int Threads() {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  if (d == nullptr) return -1;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

TEST(LibraryUnload, ALookupGivenUpOnKeepsTheLibraryUntilItEnds) {
  if (!g_network->Skip().empty()) GTEST_SKIP() << g_network->Skip();
  const int threads = Threads();
  void* library = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using SendJson = int (*)(const char*);
  auto send = reinterpret_cast<SendJson>(dlsym(library, "ORVNotifySendJSON"));
  ASSERT_NE(send, nullptr);
  const int rc = send(R"({"dest": "http://silent.test:8080/hook", "title": "t", "body": "b", "timeout": 1})");
  EXPECT_EQ(rc, ORVNOTIFY_FAMILY_WEB + ORV_SOCK_TIMEOUT);
  ASSERT_GT(Threads(), threads) << "the abandoned lookup's thread";
  EXPECT_EQ(dlclose(library), 0);
  EXPECT_NE(dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded under a running lookup";
  // The system resolver gives up after its own tries (2 x 5 s by default); the thread
  // then returns through the library's code, which must still be there.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Threads() > threads && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Threads(), threads) << "the lookup did not end";
}

}  // namespace
