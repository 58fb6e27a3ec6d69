// The static channel factory. Only its static members are used. Each factory checks
// its arguments, fills its sender's pool slot on first use (under that kind's creation
// lock) and returns a handle that owns a new channel implementation; on failure it
// returns null and leaves the code in m_err (no lock: the last writer wins).
#ifndef ORVNOTIFY_CORVNOTIFY_HPP
#define ORVNOTIFY_CORVNOTIFY_HPP

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_im.h>

class CBaseSender;
class CIMChannel;
class CSMTPChannel;
class CWebChannel;

class ORVNOTIFY_API CORVNotify {
 public:
  // The process-wide pool: one slot per sender kind (0 SMTP, 5 MSN, 6 AIM, 7 ICQ,
  // 8 web; 1 to 4 stay empty). Senders live until the library is unloaded.
  class ORVNOTIFY_API CSenderPool {
   public:
    enum { kSlots = 9 };
    CSenderPool();
    ~CSenderPool();
    // Copies the nine pointers; the copy shares the senders and never deletes them.
    CSenderPool& operator=(const CSenderPool& other);

    CBaseSender* m_slot[kSlots];
  };

  // E-mail channel: sender and recipients (each at most 64 bytes; a length of 0 means
  // up to the terminator), server (at most 256 bytes) and port, the charset of the
  // texts ("us-ascii" when null) and of the mail sent (the text charset when null).
  static CSMTPChannel* EstabChannelSMTP(const char* from, unsigned fromLength, const char* to,
                                        unsigned toLength, const char* server, unsigned short port,
                                        const char* textCharset, const char* mailCharset);

  // Web channel: server host (1 to 256 bytes) and port, server user name and password
  // (each at most 64 bytes; longer ones make every send fail). The last argument is unused.
  static CWebChannel* EstabChannelWeb(const char* host, unsigned short port, const char* user,
                                      const char* password, int unused);

  // Instant-message channel: account (1 to 64 bytes, no control characters inside),
  // password (at most 64 bytes, no CR or LF; null is empty), destinations (";"-separated,
  // 1 to 64 bytes) and the login server (null or port 0: the network's default). The
  // channel holds a reference to the pooled sender of its network (slot 5 MSN, 6 AIM,
  // 7 ICQ), which keeps its login between messages.
  static CIMChannel* EstabChannelIM(IM_TYPE type, const char* user, const char* password, const char* destinations,
                                    const char* host, unsigned short port);
  // Empties the network's pool slot: the next EstabChannelIM makes a new sender, and the
  // old one lives on until its last channel is released. 0, or -7009999 for another type.
  static int ResetChannelIM(IM_TYPE type);

  // Code of the last failed channel creation; a success leaves it in place.
  static int GetError();
  static int m_err;
  static CSenderPool m_senders;

 protected:
  CORVNotify() = default;
  CORVNotify& operator=(const CORVNotify&) { return *this; }
};

#endif
