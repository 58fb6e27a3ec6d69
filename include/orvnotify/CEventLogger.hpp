// CEventLogger: reports events under one event source. A logger is not shared between
// threads; the static members may be called from any thread. Copies share one
// implementation, counted: the last copy destroyed frees it. Copies used on two threads
// at once are the caller's to serialise.
#ifndef ORVNOTIFY_CEVENTLOGGER_HPP
#define ORVNOTIFY_CEVENTLOGGER_HPP

#include <orvnotify/orvnotify_event.h>
#include <orvnotify/orvnotify_export.h>

class CEventLoggerImpl;

class ORVNOTIFY_API CEventLogger {
 public:
  // Names of at most 127 characters each; an empty source means "ORVNotify", an empty
  // server this machine. Nothing is opened yet.
  CEventLogger(const char* source = nullptr, const char* server = nullptr);
  CEventLogger(const CEventLogger& other);
  CEventLogger& operator=(const CEventLogger& other);
  virtual ~CEventLogger();

  // Replaces both names; null empties one.
  void SetSource(const char* source, const char* server);
  // Facility, level, transport and format of the next OpenSource (null: the defaults);
  // ORV_EVENT_BAD_OPTION for a value out of range.
  int SetOptions(const ORVEventLogOptions* options);
  // The time-out, in milliseconds, of OpenSource and of each ReportEventA as a whole (0 or
  // less: none beyond the options' timeoutMs for each wait): the name, the connection,
  // the TLS handshake, a reconnect and every write count against it; a call that runs
  // out returns ORV_EVENT_TIMEOUT. A source already open takes it at once.
  void SetTimeout(int ms);
  // Closes any open source and opens the named one. The arguments are not used.
  int OpenSource(int reserved1 = 0, int reserved2 = 0);
  int CloseSource();

  // text is the one insertion string.
  int ReportEventA(int type, int category, unsigned long eventId, const char* text);
  int ReportEventA(int type, int category, unsigned long eventId, unsigned short count,
                   const char** strings);

  // A null or empty message file means the library's own file (and 6 categories).
  static int CreateSource(const char* source, const char* messageFile,
                          unsigned short categoryCount);
  static int RemoveSource(const char* source);

 private:
  CEventLoggerImpl* m_impl;
};

#endif
