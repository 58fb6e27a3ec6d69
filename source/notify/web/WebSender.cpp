// The web sender's pool slot.
#include "source/notify/web/WebSender.hpp"

#include <new>

#include "frame/Locks.hpp"
#include "frame/SenderPool.hpp"

// Gives PoolFill a maker for the slot; with nothrow new, exhausted memory yields null, not an
// exception.
bool CreateWebSender() {
  static CCriticalSection lock("SDR_WEB");
  return PoolFill(kSlotWeb, lock, [] { return static_cast<CBaseSender*>(new (std::nothrow) CWebSender); });
}
