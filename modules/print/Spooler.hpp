// Spooler: the print queues of the system and the documents sent to them. Queues are
// CUPS destinations (the server of CUPS_SERVER or the client configuration); with
// ORVNOTIFY_PRINT_DIRECTORY set, the queues are instead the subdirectories of that
// directory and each document is kept there as a PDF file (printing without a printer).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Page size and unprintable margins, in hundredths of a millimetre.
struct SpoolMedia {
  int width = 21000;  // A4 unless the queue says otherwise
  int length = 29700;
  int left = 0, right = 0, top = 0, bottom = 0;
};

// One document on its way to a queue. A job destroyed before Finish is cancelled.
class SpoolJob {
 public:
  virtual ~SpoolJob() = default;
  virtual const SpoolMedia& Media() const = 0;
  virtual bool Start(const std::string& title) = 0;  // false: the queue refused the job
  virtual bool Write(const unsigned char* data, size_t size) = 0;
  virtual bool Finish() = 0;
  virtual int LastError() const = 0;  // the spooler's code of the last failure
};

namespace spooler {

// Seconds that connecting to the print server and each exchange with it may take.
constexpr int kServerTimeoutSeconds = 30;

// Names of the queues; false when the spooler cannot be asked.
bool ListQueues(std::vector<std::string>* names);
// A job for the named queue, or null when there is no such queue.
std::unique_ptr<SpoolJob> OpenQueue(const std::string& name);

// The two back ends.
bool ListCupsQueues(std::vector<std::string>* names);
std::unique_ptr<SpoolJob> OpenCupsQueue(const std::string& name);
bool ListDirectoryQueues(const std::string& root, std::vector<std::string>* names);
std::unique_ptr<SpoolJob> OpenDirectoryQueue(const std::string& root, const std::string& name);

}  // namespace spooler
