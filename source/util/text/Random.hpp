// The process-wide pseudo-random generator: MT19937 (Matsumoto and Nishimura, 1998)
// with its original seeding by 4357, never reseeded, so every process draws the same
// sequence. Draws are serialised by the "RAND" lock, so any thread may call.
#pragma once

#include <cstdint>

#include "frame/Locks.hpp"

class CRandom {
 public:
  CRandom();
  // The next tempered 32-bit word.
  uint32_t Next();
  // The one instance, made when the library loads.
  static CRandom& Instance();

 private:
  static constexpr int kStateWords = 624;
  void Seed(uint32_t seed);
  void Refill();

  CCriticalSection m_lock;
  uint32_t m_state[kStateWords];  // guarded by m_lock
  int m_index;                    // kStateWords + 1: not seeded yet
};

// Next number of the shared generator.
uint32_t RandomNext();
