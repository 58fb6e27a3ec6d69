// CPager: numeric pages through a Hayes modem on a serial port. One page at a time in the
// whole process (a second caller waits); an object may be used from any thread.
#ifndef ORVNOTIFY_CPAGER_HPP
#define ORVNOTIFY_CPAGER_HPP

#include <orvnotify/orvnotify_export.h>

class ORVNOTIFY_API CPager {
 public:
  CPager();                     // COM port index 0 (COM1)
  explicit CPager(int port);    // low 16 bits used; 256 and above cannot be opened
  virtual ~CPager();

  // Returns the previous port index.
  virtual int SetCOMPort(int port);
  // Dials phone, waits waitSeconds (0 means 2, at most 300), dials message (digits or
  // null) and hangs up. 0 or an ORV_PAGER_* code of orvnotify_pager.h.
  virtual int DoNotify(const char* phone, const char* message, unsigned int waitSeconds);

 private:
  int m_port;
};

#endif
