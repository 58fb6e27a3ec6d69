// CBaseSender: a protocol sender kept in the process-wide pool (CORVNotify::m_senders)
// and shared by every channel handle of its kind. accquire/release bracket one
// conversation; senders without per-conversation state make them no-ops.
#pragma once

class CBaseSender {
 public:
  virtual ~CBaseSender() = default;
  virtual bool accquire() = 0;
  virtual bool release() = 0;
  // The pool lets go of the sender (unload, or an emptied slot). Senders that channels
  // share by reference (IM) drop the pool's reference instead of deleting themselves.
  virtual void releaseFromPool() { delete this; }

  int m_result = 0;

 protected:
  CBaseSender() = default;
  CBaseSender(const CBaseSender&) = delete;
  CBaseSender& operator=(const CBaseSender&) = delete;
};
