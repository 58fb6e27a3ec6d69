// The export edge: every C export and every member of an exported class runs its body
// through ExportEdge, so that nothing thrown inside the library (bad_alloc from a string
// or a container, system_error from a lock, anything else) reaches the host, which may be
// C code or built without exceptions. Each family answers with its own result code.
#pragma once

#include <new>
#include <utility>

// body(), or noMemory when it throws bad_alloc and otherwise when it throws anything else.
template <class NoMemory, class Other, class Body>
auto ExportEdge(NoMemory noMemory, Other otherwise, Body&& body) noexcept -> decltype(body()) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    return noMemory;
  } catch (...) {
    return otherwise;
  }
}

// body(), or failure (converted to what body returns) when it throws.
template <class Failure, class Body>
auto ExportEdge(Failure failure, Body&& body) noexcept -> decltype(body()) {
  return ExportEdge(failure, failure, std::forward<Body>(body));
}

// body() of a member without a result: whatever it throws is dropped.
template <class Body>
void ExportEdge(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}
