// SocketRef: owns one reference to an OrvSocket and releases it on every way out of its
// scope, the way unique_ptr owns memory. Move-only; used by one thread at a time.
#pragma once

#include "source/util/net/OrvSocket.hpp"

class SocketRef {
 public:
  SocketRef() = default;
  explicit SocketRef(OrvSocket* socket) : m_socket(socket) {}
  ~SocketRef() { Reset(); }
  SocketRef(SocketRef&& other) noexcept : m_socket(other.Detach()) {}
  SocketRef& operator=(SocketRef&& other) noexcept {
    if (this != &other) Reset(other.Detach());
    return *this;
  }
  SocketRef(const SocketRef&) = delete;
  SocketRef& operator=(const SocketRef&) = delete;

  OrvSocket* get() const { return m_socket; }
  OrvSocket* operator->() const { return m_socket; }
  explicit operator bool() const { return m_socket != nullptr; }

  // Hands the reference to the caller, who releases it.
  OrvSocket* Detach() {
    OrvSocket* s = m_socket;
    m_socket = nullptr;
    return s;
  }
  // Releases the reference held (if any) and takes over socket's.
  void Reset(OrvSocket* socket = nullptr) {
    OrvSocket* old = m_socket;
    m_socket = socket;
    if (old != nullptr) old->release();
  }

 private:
  OrvSocket* m_socket = nullptr;
};
