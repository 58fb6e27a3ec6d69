// Demo step for printed tables: no printer is needed. The step makes a queue directory
// for the directory spooler (ORVNOTIFY_PRINT_DIRECTORY), prints a small table through the
// C interface and shows the PDF document that arrived.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "DemoSupport.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// Scans the whole directory, so with several matches the last one readdir yields is returned; an
// unreadable directory or one without a match gives an empty string.
std::string FirstPdf(const std::string& dir) {
  std::string found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // The size test keeps the subtraction from wrapping and rejects a bare ".pdf"; "a.pdf" has 5
      // characters and is compared from index 1.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) {
        found = dir + '/';
        found += name;
      }
    }
    closedir(d);
  }
  return found;
}

// rmdir removes only empty directories, so the order is file, queue, root. An empty file name
// skips the first step.
void RemoveTree(const std::string& root, const std::string& queue, const std::string& file) {
  if (!file.empty()) ::unlink(file.c_str());
  ::rmdir((root + "/" + queue).c_str());
  ::rmdir(root.c_str());
}

int RunPrintDemo() {
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/orvnotify-print-demo.XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::printf("cannot make a directory for the demo queue\n");
    return 1;
  }
  const std::string root = pattern, queue = "demo";
  ::mkdir((root + "/" + queue).c_str(), 0755);
  int rc;
  {
    // The inner block ends before the result is examined, which restores the variable; rc is
    // declared outside it to survive.
    demo::ScopedEnv directory("ORVNOTIFY_PRINT_DIRECTORY");
    directory.Set(root.c_str());
    ORV_PrintColumn columns[] = {{1, "Time"}, {1, "Host"}, {3, "Message"}};
    void* job = nullptr;
    rc = OpenPrinterNotifyNew(queue.c_str(), &job, 3, columns);
    if (rc == 0) {
      SetPrinterNotifyTitle(job, "ORVNotify demo");
      SetPrinterNotifyPrintIndex(job, 1);
      DoPrinterNotify(job, "12:00:00", "alpha", "disk /var is 95% full");
      DoPrinterNotify(job, "12:00:05", "beta",
                      "a longer message that the table wraps at word boundaries within its column");
      // The close result replaces the successful open result, so the check below covers both
      // calls.
      rc = ClosePrinterNotify(job);
    }
  }

  std::string file = FirstPdf(root + "/" + queue);
  if (rc != 0 || file.empty()) {
    std::printf("print failed: %d %s\n", rc, ORVNotifyResultText(rc));
    RemoveTree(root, queue, file);
    return 1;
  }
  std::ifstream in(file, std::ios::binary);
  std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pages = 0;
  // The search text is also a prefix of "/Type /Pages", the page tree node, which the 12-character
  // comparison leaves out: one tree node and one page count as 1.
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  std::printf("queue '%s' received %s: %zu bytes, %.8s, %zu page(s)\n", queue.c_str(), file.c_str(), pdf.size(),
              pdf.c_str(), pages);
  RemoveTree(root, queue, file);
  return pdf.compare(0, 5, "%PDF-") == 0 && pages == 1 ? 0 : 1;
}

}  // namespace

static demo::DemoRegistration g_printDemo({"print", RunPrintDemo});
