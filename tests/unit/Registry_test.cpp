// CRegistry: keys and values persist, updates are atomic, names stay inside the root,
// key trees are deleted whole.
#include "source/platform/Registry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestEnv.hpp"

namespace fs = std::filesystem;

namespace {

// Runs CRegistry against a real directory tree, so that what reaches the disk can be checked as
// well as what the calls return. SetUp points the registry root at a temporary directory through
// an environment variable, and the tests then open keys by backslash-separated paths. Objects
// share nothing but the files below that root, so a second object on the same path shows what
// really persisted. The last two tests remove the variable and check only which root is chosen by
// default.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is named here but not created; OpenFailsForAMissingKeyAndCreatesNothing depends on
    // it being absent at the start.
    m_root = m_dir.File("registry");
    ::setenv("ORVNOTIFY_REGISTRY_DIR", m_root.c_str(), 1);
  }
  // The environment belongs to the whole process, so a variable left set would carry over into
  // whatever test runs next.
  void TearDown() override { ::unsetenv("ORVNOTIFY_REGISTRY_DIR"); }

  // Every path below the temporary directory, relative to it.
  std::vector<std::string> Tree() const {
    std::vector<std::string> paths;
    // The iterator yields directories as well as files and does not descend into symbolic links.
    // Its order is unspecified, hence the sort before the list is compared.
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.Path()))
      paths.push_back(fs::relative(entry.path(), m_dir.Path()).string());
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  orvtest::TempDir m_dir;
  std::string m_root;
};

TEST_F(RegistryTest, ValuesPersistAcrossObjectsAndKeepTheirTypes) {
  {
    CRegistry key("SYSTEM\\Services\\Demo");
    ASSERT_TRUE(key.Create());
    ASSERT_TRUE(key.WriteString("File", "/usr/lib/x.so"));
    // A null text is stored as an empty string: the value exists afterwards and reads back as "".
    ASSERT_TRUE(key.WriteString("Empty", nullptr));
    // Name and text both hold line breaks and number pairs that resemble the header of a stored
    // value, so reading them back works only if the stored lengths, not the line ends, decide
    // where each part stops.
    ASSERT_TRUE(key.WriteString("Odd name\n with \\ and 5 3\n", "line1\nline2 7 9\n"));
    // The largest uint32_t goes in first; the later read must give 6, which shows that the second
    // write took its place.
    ASSERT_TRUE(key.WriteDword("Count", 4294967295u));
    ASSERT_TRUE(key.WriteDword("Count", 6));  // replaced, not added
  }
  CRegistry key("SYSTEM\\Services\\Demo");
  ASSERT_TRUE(key.Open());
  char text[64];
  ASSERT_TRUE(key.ReadString("File", text, sizeof text));
  EXPECT_STREQ(text, "/usr/lib/x.so");
  ASSERT_TRUE(key.ReadString("Empty", text, sizeof text));
  EXPECT_STREQ(text, "");
  ASSERT_TRUE(key.ReadString("Odd name\n with \\ and 5 3\n", text, sizeof text));
  EXPECT_STREQ(text, "line1\nline2 7 9\n");
  uint32_t count = 0;
  ASSERT_TRUE(key.ReadDword("Count", &count));
  EXPECT_EQ(count, 6u);
  // A string is not a number and the other way round.
  EXPECT_FALSE(key.ReadDword("File", &count));
  EXPECT_FALSE(key.ReadString("Count", text, sizeof text));
  EXPECT_FALSE(key.ReadString("Missing", text, sizeof text));
  // The text and its terminator must fit; the buffer is zeroed either way.
  char small[13];
  // "/usr/lib/x.so" has 13 characters and needs 14 bytes with its terminator, so 13 bytes fail and
  // the 14 of the next buffer are just enough.
  EXPECT_FALSE(key.ReadString("File", small, sizeof small));
  EXPECT_EQ(small[0], '\0');
  char exact[14];
  EXPECT_TRUE(key.ReadString("File", exact, sizeof exact));
  ASSERT_TRUE(key.DeleteValue("File"));
  EXPECT_FALSE(key.DeleteValue("File"));
  EXPECT_FALSE(key.ReadString("File", text, sizeof text));
}

TEST_F(RegistryTest, OpenFailsForAMissingKeyAndCreatesNothing) {
  CRegistry key("SYSTEM\\Nothing");
  EXPECT_FALSE(key.Open());
  // Not even the root directory may appear, so Open must not prepare anything on disk before it
  // fails.
  EXPECT_FALSE(fs::exists(m_root));
}

TEST_F(RegistryTest, AReadOnAClosedKeyCreatesIt) {
  CRegistry key("A\\B");
  uint32_t v = 0;
  // The read fails because the value is missing, not because the key is: the key is created on the
  // way, and a second object can then open it.
  EXPECT_FALSE(key.ReadDword("X", &v));
  EXPECT_TRUE(key.IsOpen());
  EXPECT_TRUE(CRegistry("A\\B").Open());
}

TEST_F(RegistryTest, UpdatesLeaveNoTemporaryFiles) {
  CRegistry key("K");
  // There is no Create or Open before the loop; the first write brings the key into being by
  // itself.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(key.WriteDword("V", static_cast<uint32_t>(i)));
  // The comparison is exact: one directory for each key and one value file in it. A leftover from
  // any of the 20 writes would show up as an extra entry.
  EXPECT_EQ(Tree(), (std::vector<std::string>{"registry", "registry/K", "registry/K/.values"}));
}

TEST_F(RegistryTest, ADamagedValueFileIsRefused) {
  CRegistry key("K");
  ASSERT_TRUE(key.WriteString("V", "abc"));
  // The intact form is "s 1 3\nVabc\n": kind, name length, text length, then name and text run
  // together and a closing line break. The damaged ones have, in turn, a length beyond the end of
  // the file, an unknown kind, a text cut short, a missing space and a wrong last byte.
  for (const char* damaged : {"s 1 99\nVabc\n", "x 1 3\nVabc\n", "s 1 3\nVab", "s1 3\nVabc\n", "s 1 3\nVabcX"}) {
    orvtest::WriteFile(m_root + "/K/.values", damaged);
    char text[16];
    EXPECT_FALSE(key.ReadString("V", text, sizeof text)) << damaged;
    EXPECT_FALSE(key.WriteString("W", "x")) << damaged;  // nothing is written over it
  }
}

TEST_F(RegistryTest, NamesThatWouldLeaveTheRootAreRefused) {
  const char* unsafe[] = {
      "..",          "A\\..",        "A\\..\\..\\etc", "\\A",      "/etc",    "A\\\\B",
      "A\\",         "A/../../B",    ".",              "A\\.\\B",  "",        "A/B",
  };
  for (const char* path : unsafe) {
    EXPECT_FALSE(CRegistry::IsSafeKeyPath(path)) << path;
    CRegistry key(path);
    // Create and WriteString are both tried because a write creates a missing key by itself and so
    // needs the same check.
    EXPECT_FALSE(key.Create()) << path;
    EXPECT_FALSE(key.WriteString("V", "x")) << path;
  }
  EXPECT_FALSE(CRegistry::IsSafeKeyPath(std::string(CRegistry::kMaxKeyPath + 1, 'a')));
  // The limit is inclusive: a path of exactly kMaxKeyPath characters passes, and one character
  // more is refused.
  EXPECT_TRUE(CRegistry::IsSafeKeyPath(std::string(CRegistry::kMaxKeyPath, 'a')));
  // Nothing appeared beside the root.
  for (const std::string& path : Tree()) EXPECT_EQ(path.rfind("registry", 0), 0u) << path;
}

TEST_F(RegistryTest, NamesLikeTheKeysOwnFilesAreKeptApart) {
  // ".values" as a key name must not be the value file of its parent.
  CRegistry parent("P");
  ASSERT_TRUE(parent.WriteString("V", "parent"));
  // All four children are written before any is read, so two names that ended up in the same place
  // would show as an overwritten value. "%2E" is the usual percent form of a dot and must stay
  // distinct from a real dot.
  for (const char* name : {".values", ".NET Runtime", "100%", "%2E"}) {
    CRegistry child((std::string("P\\") + name).c_str());
    ASSERT_TRUE(child.WriteString("V", name)) << name;
  }
  for (const char* name : {".values", ".NET Runtime", "100%", "%2E"}) {
    CRegistry child((std::string("P\\") + name).c_str());
    char text[32];
    ASSERT_TRUE(child.ReadString("V", text, sizeof text)) << name;
    EXPECT_STREQ(text, name);
  }
  char text[32];
  ASSERT_TRUE(parent.ReadString("V", text, sizeof text));
  EXPECT_STREQ(text, "parent");
}

TEST_F(RegistryTest, SymbolicLinksInTheTreeAreNotFollowed) {
  orvtest::TempDir outside;
  ASSERT_TRUE(CRegistry("A").Create());
  // The link leads to a directory outside the root. If it were followed, creating the key would
  // make B there, which the emptiness check would reveal.
  fs::create_directory_symlink(outside.Path(), m_root + "/A/Link");
  CRegistry key("A\\Link\\B");
  EXPECT_FALSE(key.Create());
  EXPECT_TRUE(fs::is_empty(outside.Path()));
}

TEST_F(RegistryTest, DeleteKeyTreeRemovesSubkeysAndKeepsSiblings) {
  // "R\\Sibling" begins with the same text as "R\\S", so a deletion that compared path text
  // instead of whole key names would take it too.
  for (const char* path : {"R\\S", "R\\S\\T1", "R\\S\\T1\\U", "R\\S\\T2", "R\\Sibling"}) {
    CRegistry key(path);
    ASSERT_TRUE(key.WriteDword("V", 1)) << path;
  }
  CRegistry key("R\\S");
  ASSERT_TRUE(key.Open());
  ASSERT_TRUE(key.DeleteKeyTree());
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(CRegistry("R\\S").Open());
  EXPECT_FALSE(CRegistry("R\\S\\T1\\U").Open());
  EXPECT_TRUE(CRegistry("R\\Sibling").Open());
  EXPECT_TRUE(CRegistry("R").Open());
  // A key that is gone cannot be deleted again.
  EXPECT_FALSE(CRegistry("R\\S").DeleteKeyTree());
}

TEST_F(RegistryTest, TheRootComesFromTheEnvironment) {
  EXPECT_EQ(CRegistry::RootDirectory(), m_root);
  ::unsetenv("ORVNOTIFY_REGISTRY_DIR");
  // The path under /var/lib is the default for root only, so the test stops here for any other
  // user.
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root";
  EXPECT_EQ(CRegistry::RootDirectory(), "/var/lib/orvnotify/registry");
}

// Anyone but root keeps a registry in their own state directory. A child takes an
// ordinary user's id and reports what it sees as its exit status.
TEST_F(RegistryTest, AnOrdinaryUserKeepsTheRegistryInTheirStateDirectory) {
  ::unsetenv("ORVNOTIFY_REGISTRY_DIR");
  struct Case {
    const char* xdgState;  // null: unset
    const char* home;
    const char* expected;
  } cases[] = {
      {"/srv/state", "/home/u", "/srv/state/orvnotify/registry"},
      {nullptr, "/home/u", "/home/u/.local/state/orvnotify/registry"},
      {"relative/state", "/home/u", "/home/u/.local/state/orvnotify/registry"},  // only absolute paths count
  };
  for (const Case& c : cases) {
    // Giving up root with setresuid cannot be undone, so each case does it in a child and the rest
    // of the suite keeps its rights.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Status 2 means the user change failed and 1 means a wrong directory. Leaving through _exit
      // skips destructors and exit handlers that belong to the parent.
      if (::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
      if (c.xdgState != nullptr)
        ::setenv("XDG_STATE_HOME", c.xdgState, 1);
      else
        ::unsetenv("XDG_STATE_HOME");
      ::setenv("HOME", c.home, 1);
      // This answer is kept before the override is set, because the next call must show that the
      // override wins for an ordinary user too.
      bool home = CRegistry::RootDirectory() == c.expected;
      ::setenv("ORVNOTIFY_REGISTRY_DIR", "/elsewhere", 1);
      ::_exit(home && CRegistry::RootDirectory() == "/elsewhere" ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.expected << " status " << status;
  }
}

}  // namespace
