// The last-error slot of the channel factories, which factories on many threads write at
// once (relaxed atomics: the last writer wins).
#pragma once

#include "orvnotify/CORVNotify.hpp"

// The code CORVNotify::GetError gives next.
inline void SetFactoryError(int code) { __atomic_store_n(&CORVNotify::m_err, code, __ATOMIC_RELAXED); }
