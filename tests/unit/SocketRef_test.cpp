// SocketRef: the one reference it holds goes back on reset, move and scope exit, and not
// after Detach.
#include "source/util/net/SocketRef.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace {

OrvSocket* NewSocket() { return OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr); }

TEST(SocketRef, EachWayOfLettingGoReleasesOnce) {
  struct Case {
    const char* name;
    void (*letGo)(SocketRef&);
  };
  const Case cases[] = {
      {"scope", [](SocketRef&) {}},
      {"Reset", [](SocketRef& ref) { ref.Reset(); }},
      {"Reset to another", [](SocketRef& ref) { ref.Reset(NewSocket()); }},
      {"moved from", [](SocketRef& ref) { SocketRef taken(std::move(ref)); }},
      {"assigned over", [](SocketRef& ref) { ref = SocketRef(NewSocket()); }},
  };
  for (const Case& c : cases) {
    OrvSocket* socket = NewSocket();
    socket->addRef();  // the test's own, so the socket outlives the holder
    {
      SocketRef ref(socket);
      c.letGo(ref);
    }
    EXPECT_EQ(socket->release(), 0) << c.name;  // only the test's reference was left
  }
}

TEST(SocketRef, DetachHandsTheReferenceOver) {
  SocketRef ref(NewSocket());
  ASSERT_TRUE(ref);
  OrvSocket* socket = ref.Detach();
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(socket->release(), 0);
}

TEST(SocketRef, SelfMoveKeepsTheSocket) {
  SocketRef ref(NewSocket());
  OrvSocket* socket = ref.get();
  SocketRef& same = ref;
  ref = std::move(same);
  EXPECT_EQ(ref.get(), socket);
}

}  // namespace
