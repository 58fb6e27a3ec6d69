// The shared MT19937 generator: the same sequence in every process, equal to the
// standard library's engine started from the state that the original 4357 seeding
// makes, and safe to draw from several threads.
#include "source/util/text/Random.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

// labels: concurrency

namespace {

// std::mt19937 loaded with the state of the original seeding (state[i] = 69069 * state[i - 1]).
std::mt19937 ReferenceEngine() {
  std::ostringstream state;
  uint32_t word = 4357;
  for (int i = 0; i < 624; ++i) {
    state << word << ' ';
    word *= 69069u;
  }
  state << 624;  // position: the next draw twists first
  std::istringstream in(state.str());
  std::mt19937 engine;
  in >> engine;
  EXPECT_FALSE(in.fail());
  return engine;
}

TEST(Random, SequenceIsTheOriginallySeededMT19937) {
  std::mt19937 reference = ReferenceEngine();
  CRandom generator;
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(generator.Next(), reference()) << "draw " << i;
}

TEST(Random, FirstNumbersAreFixed) {
  // Hosts print these ("%X") into message identifiers; they must not change.
  CRandom generator;
  EXPECT_EQ(generator.Next(), 0xD13C8AF5u);
  EXPECT_EQ(generator.Next(), 0xFFC27482u);
  EXPECT_EQ(generator.Next(), 0x82A6958Bu);
  // A second instance starts over: every process sees the same sequence.
  CRandom a;
  CRandom b;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.Next(), b.Next());
}

TEST(Random, DrawsFromManyThreadsAreAllDistinctPositions) {
  // 8 threads x 500 draws take 4000 consecutive numbers of the sequence, none twice.
  std::vector<std::vector<uint32_t>> drawn(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < drawn.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) drawn[t].push_back(RandomNext());
    });
  }
  for (auto& thread : threads) thread.join();
  std::multiset<uint32_t> got;
  for (const auto& d : drawn) got.insert(d.begin(), d.end());
  EXPECT_EQ(got.size(), 4000u);
  EXPECT_EQ(std::set<uint32_t>(got.begin(), got.end()).size(), 4000u);
}

}  // namespace
