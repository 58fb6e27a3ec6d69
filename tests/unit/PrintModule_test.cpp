// The print module loaded on first use: a module that cannot be loaded gives the
// not-installed code with the path in the trace; a loaded module prints, and it prints
// again after it was let go and loaded anew.
#include "source/platform/PrintModule.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <dirent.h>
#include <string>

#include "orvnotify/CPrintJob.hpp"
#include "orvnotify/orvnotify.h"
#include "support/TestEnv.hpp"
#include "support/TraceCapture.hpp"

namespace {

// Sets an environment variable for the scope of the object, restoring the old value.
class ScopedVariable {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object; the callers pass
  // literals. The old value is copied before setenv, which may invalidate what getenv returned.
  ScopedVariable(const char* name, const std::string& value) : m_name(name) {
    const char* old = std::getenv(name);
    // This flag tells a variable that was unset from one that was set to an empty text, so that
    // the destructor can put back either state.
    m_had = old != nullptr;
    if (m_had) m_old = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (m_had)
      ::setenv(m_name, m_old.c_str(), 1);
    else
      ::unsetenv(m_name);
  }

 private:
  const char* m_name;
  bool m_had = false;
  std::string m_old;
};

// The single row is printed by the flush, so the flush has the result worth returning. The 1 marks
// a failed setup and differs from the results that the tests expect.
int PrintOneRow(const char* queue) {
  CPrintJob job(queue);
  if (job.AddColumn("Host", 1) != 0) return 1;
  const char* row[] = {"alpha"};
  job.AddRow(row, 1);
  return job.FlushOutToPrinter();
}

}  // namespace

TEST(PrintModule, AModuleThatCannotBeLoadedMeansNotInstalled) {
  struct Case {
    const char* what;
    const char* fileContent;  // null: no file at all
  };
  const Case cases[] = {{"missing", nullptr}, {"not a shared object", "not an ELF file\n"}};
  for (const Case& c : cases) {
    orvtest::TempDir modules;
    if (c.fileContent != nullptr) orvtest::WriteFile(modules.File("orvnotify-print.so"), c.fileContent);
    ScopedVariable dir("ORVNOTIFY_MODULE_DIR", modules.Path());
    // This drops a backend left by an earlier test, so that the next print has to load from the
    // directory just set.
    UnloadPrintBackend();
    EXPECT_EQ(PrintModulePath(), modules.File("orvnotify-print.so")) << c.what;
    orvtest::TraceCapture trace;
    EXPECT_EQ(PrintOneRow("q"), ORV_PRINT_NOT_INSTALLED) << c.what;
    char names[64];
    // The count starts at 7 so that the 0 expected below must have been written by the call.
    unsigned long count = 7;
    EXPECT_EQ(OrvEnumPrinter(names, sizeof names, &count), 0) << c.what;
    EXPECT_EQ(count, 0u) << c.what;
    const std::string expected = "printing support is not installed: cannot load " + modules.File("orvnotify-print.so");
    // One message comes from the print and one from the enumeration, so a failed load is reported
    // again at the next use.
    EXPECT_EQ(trace.Count(expected), 2u) << c.what << "\n" << trace.Text();
  }
  // By now the scoped variable has its old value back, and later tests start without the state of
  // the failed loads.
  UnloadPrintBackend();
  EXPECT_STREQ(ORVNotifyResultText(ORV_PRINT_NOT_INSTALLED),
               "printing support is not installed (the print module could not be loaded)");
}

// The module directory is empty, so an attempt to load would give ORV_PRINT_NOT_INSTALLED. The
// no-device result shows that the empty name is refused before that.
TEST(PrintModule, AnEmptyQueueNameNeedsNoModule) {
  orvtest::TempDir modules;
  ScopedVariable dir("ORVNOTIFY_MODULE_DIR", modules.Path());
  UnloadPrintBackend();
  EXPECT_EQ(PrintOneRow(""), ORV_PRINT_NO_DEVICE);
  UnloadPrintBackend();
}

#ifdef ORV_TEST_HAS_PRINT_MODULE
namespace {
// A directory that cannot be opened counts as zero files.
size_t PdfCount(const std::string& dir) {
  size_t n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // The length test comes first because size() - 4 would wrap round for shorter names. The
      // comparison yields 0 or 1, which is added to the count.
      n += name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0;
    }
    closedir(d);
  }
  return n;
}
}  // namespace

TEST(PrintModule, PrintsAgainAfterTheModuleWasLetGo) {
  orvtest::TempDir queues;
  ::mkdir(queues.File("q").c_str(), 0755);
  ScopedVariable spool("ORVNOTIFY_PRINT_DIRECTORY", queues.Path());
  // The file of round 1 stays in the queue, so round 2 must find two files. That also shows that
  // the second print did not overwrite the first.
  for (int round = 1; round <= 2; ++round) {
    EXPECT_EQ(PrintOneRow("q"), 0) << "round " << round;
    EXPECT_EQ(PdfCount(queues.File("q")), static_cast<size_t>(round));
    UnloadPrintBackend();
  }
}
#endif
