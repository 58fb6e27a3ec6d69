// CORVNotify's last-error slot. The factories themselves sit beside their channels
// (source/notify/mail/SMTPChannel.cpp, source/notify/web/WebChannel.cpp).
#include "frame/FactoryError.hpp"

int CORVNotify::m_err = 0;

int CORVNotify::GetError() { return __atomic_load_n(&CORVNotify::m_err, __ATOMIC_RELAXED); }
