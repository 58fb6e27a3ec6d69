// The implementation object that the copies of one exported handle share. Each exported
// class holds a single pointer to its implementation (the public headers fix that
// layout), so the count lives beside the implementation: NewShared makes one with a
// count of 1, ShareImpl adds a handle, DropImpl removes one and the last deletes it.
// Copies may be made and dropped on any threads (the count is atomic); using one
// implementation through two copies at once is the caller's to serialise.
#pragma once

#include <atomic>
#include <new>
#include <utility>

template <class T>
struct SharedImpl final : T {
  template <class... Args>
  explicit SharedImpl(Args&&... args) : T(std::forward<Args>(args)...) {}
  std::atomic<int> handles{1};
};

// As new T(args...), counted; throws std::bad_alloc as new does (ExportEdge catches it).
template <class T, class... Args>
T* NewShared(Args&&... args) {
  return new SharedImpl<T>(std::forward<Args>(args)...);
}

// As new (std::nothrow) T(args...), counted; null when memory runs out.
template <class T, class... Args>
T* NewSharedNoThrow(Args&&... args) {
  return new (std::nothrow) SharedImpl<T>(std::forward<Args>(args)...);
}

// One more handle on impl (made by NewShared); null stays null.
template <class T>
T* ShareImpl(T* impl) {
  if (impl != nullptr) static_cast<SharedImpl<T>*>(impl)->handles.fetch_add(1, std::memory_order_relaxed);
  return impl;
}

// One handle less; the last one deletes the implementation.
template <class T>
void DropImpl(T* impl) {
  auto* shared = static_cast<SharedImpl<T>*>(impl);
  if (shared != nullptr && shared->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared;
}

// The copy assignment of a handle: share the other's implementation, drop the own.
template <class T>
void AssignShared(T*& mine, T* theirs) {
  T* kept = ShareImpl(theirs);
  DropImpl(mine);
  mine = kept;
}
