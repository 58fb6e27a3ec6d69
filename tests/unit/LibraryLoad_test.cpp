// A host that loads the shared library with dlopen, sends e-mail through it and unloads
// it with dlclose: the library must really go away and leave no thread and no socket
// (and, in the sanitizer build, no leak), and it must load and send without ICU.
// dlopen host: TestEnv
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "orvnotify/orvnotify_mail.h"
#include "orvnotify/orvnotify_print.h"
#include "tools/peers/ScriptedServer.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string LibraryPath() {
  const char* dir = std::getenv("ORV_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/lib/liborvnotify.so.1";
}

int Count(const char* folder, bool socketsOnly) {
  int n = 0;
  DIR* d = opendir(folder);
  if (d == nullptr) return -1;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (socketsOnly) {
      char target[256] = {0};
      std::string link = std::string(folder) + "/" + e->d_name;
      if (readlink(link.c_str(), target, sizeof target - 1) <= 0 || std::string(target).rfind("socket:", 0) != 0) continue;
    }
    ++n;
  }
  closedir(d);
  return n;
}

// One message through the loaded library to a scripted server.
void SendThrough(void* library, bool record) {
  orvtest::ScriptedServer s;
  s.Send("220 mail ESMTP\r\n").ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine();
  s.Send("250 ok\r\n").ExpectLine().Send("354 go\r\n").ExpectUntil("\r\n.\r\n").Send("250 ok\r\n").ExpectLine();
  s.Send("221 bye\r\n").Close();
  s.Start();
  if (record) {
    using SendEx2 = int (*)(const char*, unsigned short, const char*, const char*, ORV_AuthMethod, ORV_MailStruct, int*,
                            char*, unsigned);
    auto send = reinterpret_cast<SendEx2>(dlsym(library, "SendEMailEx2"));
    ASSERT_NE(send, nullptr);
    ORV_MailStruct m{};
    m.from = "f@x.test";
    m.to = "t@x.test";
    m.subject = "Caf\xE9";
    m.message = "na\xEFve";
    m.fromCharset = m.toCharset = m.subjectCharset = m.messageCharset = "iso-8859-1";
    m.mailCharset = "utf-8";
    int conversion = 0;
    EXPECT_EQ(send("127.0.0.1", s.Port(), nullptr, nullptr, AUTH_NONE, m, &conversion, nullptr, 0), 0);
    EXPECT_EQ(conversion, -3);  // no converter: the texts go out as they are
    s.Join();
    EXPECT_NE(s.Received().find("Subject: =?utf-8?B?Q2Fm6Q==?="), std::string::npos);
  } else {
    using Send = int (*)(const char*, unsigned short, const char*, const char*, const char*, const char*, const char*,
                         const char*, char*, unsigned);
    auto send = reinterpret_cast<Send>(dlsym(library, "SendEMail"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send("127.0.0.1", s.Port(), "s", "f@x.test", "t@x.test", "hello", nullptr, nullptr, nullptr, 0), 0);
    s.Join();
  }
}

TEST(LibraryLoad, DlopenSendDlcloseLeavesNoThreadSocketOrLibrary) {
  const int threads = Count("/proc/self/task", false);
  const int sockets = Count("/proc/self/fd", true);
  void* library = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  SendThrough(library, false);

  // A channel fills the pool; unload must delete its sender. The members are looked up
  // by their C++ names, as a host that binds at run time would.
  using Estab = void* (*)(const char*, unsigned, const char*, unsigned, const char*, unsigned short, const char*,
                          const char*);
  using SendMessage = int (*)(void*, const char*, unsigned);
  using Release = void (*)(void*);
  auto estab = reinterpret_cast<Estab>(dlsym(library, "_ZN10CORVNotify16EstabChannelSMTPEPKcjS1_jS1_tS1_S1_"));
  auto sendMessage = reinterpret_cast<SendMessage>(dlsym(library, "_ZN12CSMTPChannel11SendMessageEPKcj"));
  auto release = reinterpret_cast<Release>(dlsym(library, "_ZN12CSMTPChannel7ReleaseEv"));
  ASSERT_TRUE(estab && sendMessage && release);
  {
    orvtest::ScriptedServer s;
    s.Send("220 mail\r\n").ExpectLine().Send("250 hi\r\n").ExpectLine().Send("250 ok\r\n").ExpectLine();
    s.Send("250 ok\r\n").ExpectLine().Send("354 go\r\n").ExpectUntil("\r\n.\r\n").Send("250 ok\r\n").ExpectLine();
    s.Send("221 bye\r\n").Close();
    s.Start();
    void* channel = estab("f@x.test", 0, "t@x.test", 0, "127.0.0.1", s.Port(), nullptr, nullptr);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(sendMessage(channel, "hello", 5), 0);
    release(channel);
    s.Join();
    EXPECT_NE(s.Received().find("Halvern Email Notification"), std::string::npos);
  }
  EXPECT_EQ(dlclose(library), 0);
  EXPECT_EQ(dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
  EXPECT_EQ(Count("/proc/self/task", false), threads);
  EXPECT_EQ(Count("/proc/self/fd", true), sockets);
}

TEST(LibraryLoad, LoadsAndSendsWithoutIcu) {
  setenv("ORVNOTIFY_ICU_LIBRARY", "/nonexistent/libicuuc.so.0", 1);
  void* library = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  SendThrough(library, true);
  EXPECT_EQ(dlclose(library), 0);
  unsetenv("ORVNOTIFY_ICU_LIBRARY");
}

#ifdef ORV_TEST_HAS_PRINT_MODULE
// The print module is loaded by the first print and let go by the library's unload step,
// twice over: nothing of it may be closed twice or outlive its owner.
TEST(LibraryLoad, DlopenPrintDlcloseTwice) {
  orvtest::TempDir queues;
  ASSERT_EQ(::mkdir(queues.File("q").c_str(), 0755), 0);
  setenv("ORVNOTIFY_PRINT_DIRECTORY", queues.Path().c_str(), 1);
  for (int round = 0; round < 2; ++round) {
    void* library = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Open = int (*)(const char*, void**, unsigned, const ORV_PrintColumn*);
    using Row = int (*)(void*, int, const char**);
    using Close = int (*)(void*);
    auto open = reinterpret_cast<Open>(dlsym(library, "OpenPrinterNotifyNew"));
    auto row = reinterpret_cast<Row>(dlsym(library, "DoPrinterNotifyNew"));
    auto close = reinterpret_cast<Close>(dlsym(library, "ClosePrinterNotify"));
    ASSERT_TRUE(open && row && close);
    ORV_PrintColumn column{1, "Host"};
    void* job = nullptr;
    ASSERT_EQ(open("q", &job, 1, &column), 0);
    const char* values[] = {"alpha"};
    EXPECT_EQ(row(job, 1, values), 0);
    EXPECT_EQ(close(job), 0) << "round " << round;
    EXPECT_EQ(dlclose(library), 0);
  }
  unsetenv("ORVNOTIFY_PRINT_DIRECTORY");
}
#endif

}  // namespace
