// MT19937 as first published: 624-word state, twist with matrix 0x9908B0DF, tempering
// masks 0x9D2C5680 and 0xEFC60000, seeded by state[i] = 69069 * state[i - 1].
#include "source/util/text/Random.hpp"

namespace {

constexpr int kShiftWords = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t kDefaultSeed = 4357u;

}  // namespace

CRandom::CRandom() : m_lock("RAND"), m_state{}, m_index(kStateWords + 1) {}

CRandom& CRandom::Instance() {
  // Destroyed after the library's unload step (source/library/Library.cpp), so draws during unload
  // still find it, and a host that unloads the library gets its memory back.
  static CRandom instance;
  return instance;
}

namespace {
// Made while the library loads, as the other load-time objects are.
[[maybe_unused]] CRandom& g_random = CRandom::Instance();
}  // namespace

void CRandom::Seed(uint32_t seed) {
  m_state[0] = seed;
  for (int i = 1; i < kStateWords; ++i) m_state[i] = 69069u * m_state[i - 1];
  m_index = kStateWords;
}

void CRandom::Refill() {
  auto twist = [this](int i, int next, int shifted) {
    uint32_t y = (m_state[i] & kUpperMask) | (m_state[next] & kLowerMask);
    m_state[i] = m_state[shifted] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  };
  int i = 0;
  for (; i < kStateWords - kShiftWords; ++i) twist(i, i + 1, i + kShiftWords);
  for (; i < kStateWords - 1; ++i) twist(i, i + 1, i + (kShiftWords - kStateWords));
  twist(kStateWords - 1, 0, kShiftWords - 1);
  m_index = 0;
}

uint32_t CRandom::Next() {
  CAutoLock lock(&m_lock);
  if (m_index > kStateWords) Seed(kDefaultSeed);
  if (m_index >= kStateWords) Refill();
  uint32_t y = m_state[m_index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

uint32_t RandomNext() { return CRandom::Instance().Next(); }
