// A stand-in for the journal's socket: an AF_UNIX datagram socket bound to a path of the
// test's own (ORVNOTIFY_JOURNAL_SOCKET points there), which hands back each entry as it
// arrived, read from the passed memfd when the datagram carries one.
#pragma once

#include <string>

namespace orvtest {

struct JournalDatagram {
  std::string bytes;     // the datagram, or the memfd's contents
  bool viaMemfd = false;
  bool sealed = false;   // the memfd can neither grow, shrink nor be written
};

class JournalReceiver {
 public:
  explicit JournalReceiver(const std::string& path);
  ~JournalReceiver();
  JournalReceiver(const JournalReceiver&) = delete;
  JournalReceiver& operator=(const JournalReceiver&) = delete;
  bool Bound() const { return m_fd >= 0; }
  // The next entry within waitMs; false when none came.
  bool Receive(JournalDatagram* datagram, int waitMs = 5000);

 private:
  std::string m_path;
  int m_fd = -1;
};

}  // namespace orvtest
