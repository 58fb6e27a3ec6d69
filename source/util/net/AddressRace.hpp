// AddressRace: connects a stream socket to the first of a name's addresses that answers,
// in the order of RFC 8305 (Happy Eyeballs v2): the resolver's order (RFC 6724), the two
// families interleaved starting with the family of the first address; the next attempt
// starts when the one before it fails, or 250 ms after it started while it still waits
// (RFC 8305 5, "Connection Attempt Delay"), earlier attempts going on meanwhile. Every
// attempt ends by one time-out and the caller's deadline. One thread at a time.
#pragma once

#include <vector>

#include "source/util/net/Deadline.hpp"

struct addrinfo;

namespace address_race {

constexpr int kAttemptDelayMs = 250;
constexpr int kMaxAttempts = 16;  // addresses tried of one name

// The addresses of list in attempt order (at most kMaxAttempts; other families left out).
std::vector<const addrinfo*> AttemptOrder(const addrinfo* list);

struct Outcome {
  int fd = -1;          // the connected socket (blocking again), or -1
  const addrinfo* address = nullptr;  // the address it reached
  bool timedOut = false;    // at least one attempt was still waiting when time ran out
  int lastErrno = 0;        // the error of the last failed attempt
};

// Races the addresses. firstFd, when not -1, is a socket already made for the first
// address's family: it is used for that attempt (and closed if it loses). Every socket
// but the winner is closed. waitMs is the
// time-out of the whole race (0: none), cut to the deadline.
Outcome Connect(const std::vector<const addrinfo*>& order, int firstFd, int waitMs, const Deadline& deadline);

}  // namespace address_race
