// What the channel factories and the exported channel classes share: the last-error slot,
// which factories on many threads write at once, and the edge that keeps exceptions
// (bad_alloc from a string or a container) inside the library.
#pragma once

#include "orvnotify/CORVNotify.hpp"

// The code CORVNotify::GetError gives next (relaxed atomics: the last writer wins).
inline void SetFactoryError(int code) { __atomic_store_n(&CORVNotify::m_err, code, __ATOMIC_RELAXED); }

// body(), or failure (converted to what body returns) when it throws.
template <class Failure, class Body>
auto NoThrow(Failure failure, Body&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// body(), with whatever it throws dropped.
template <class Body>
void NoThrowVoid(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}
