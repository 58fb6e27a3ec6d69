// Base64 encode and decode against OpenSSL's EVP_EncodeBlock / EVP_DecodeBlock, and MD5
// against OpenSSL's MD5, on 64 bytes and on 1 MiB. After the usual table it prints, per
// case, OpenSSL's time divided by ours (above 1.00 means ours is faster).
// link: -lcrypto
#define OPENSSL_SUPPRESS_DEPRECATED  // MD5() is the comparison point on purpose
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "source/util/text/Base64.hpp"
#include "source/util/crypto/Digest.hpp"

namespace {

// Runs each codec and its OpenSSL counterpart over the same bytes and compares their times. Input
// generates those bytes from a fixed seed, so both sides and every run work on identical data; it
// takes bits 16 to 23 of the state because the low bits of such a generator repeat quickly. The
// reporter files each time under the benchmark's name, and main looks the pairs up by that name
// once the runs are over.
std::vector<unsigned char> Input(size_t size) {
  std::vector<unsigned char> bytes(size);
  unsigned state = 12345;
  for (auto& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<unsigned char>(state >> 16);
  }
  return bytes;
}

// Allocates one byte more than Base64EncodedLength; the decode benchmarks take it off again with
// size() - 1 to get the text length.
std::vector<char> Encoded(const std::vector<unsigned char>& bytes) {
  std::vector<char> text(static_cast<size_t>(Base64EncodedLength(static_cast<int>(bytes.size()))) + 1);
  Base64Encode(bytes.data(), text.data(), static_cast<int>(bytes.size()));
  return text;
}

void OursEncode(benchmark::State& state) {
  const auto in = Input(static_cast<size_t>(state.range(0)));
  // Room for the padded last group and a terminating NUL: 64 bytes give 21 * 4 + 8 = 92, and their
  // encoding needs 22 * 4 + 1 = 89.
  std::vector<char> out(in.size() / 3 * 4 + 8);
  for (auto _ : state) {
    Base64Encode(in.data(), out.data(), static_cast<int>(in.size()));
    // Publishing the pointer and then clobbering memory makes the compiler treat the output as
    // read; without the pair it could drop the work being timed.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void OpenSslEncode(benchmark::State& state) {
  const auto in = Input(static_cast<size_t>(state.range(0)));
  std::vector<unsigned char> out(in.size() / 3 * 4 + 8);
  for (auto _ : state) {
    EVP_EncodeBlock(out.data(), in.data(), static_cast<int>(in.size()));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void OursDecode(benchmark::State& state) {
  const auto text = Encoded(Input(static_cast<size_t>(state.range(0))));
  const int len = static_cast<int>(text.size() - 1);
  // As long as the text, which is more than either decoder needs. EVP_DecodeBlock counts padding
  // as data, so 88 characters yield 66 bytes rather than 64.
  std::vector<unsigned char> out(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(Base64Decode(text.data(), out.data(), len, static_cast<int>(out.size())));
    benchmark::ClobberMemory();
  }
  // The rate counts decoded bytes, not characters read, so it is on the same scale as the
  // encoders' rate.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void OpenSslDecode(benchmark::State& state) {
  const auto text = Encoded(Input(static_cast<size_t>(state.range(0))));
  const int len = static_cast<int>(text.size() - 1);
  std::vector<unsigned char> out(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), len));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void OursMD5(benchmark::State& state) {
  const auto in = Input(static_cast<size_t>(state.range(0)));
  unsigned char digest[16];
  for (auto _ : state) {
    MD5Digest(in.data(), in.size(), digest);
    // The digest array itself is handed over here, so its contents count as used and no
    // ClobberMemory is needed.
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void OpenSslMD5(benchmark::State& state) {
  const auto in = Input(static_cast<size_t>(state.range(0)));
  unsigned char digest[16];
  for (auto _ : state) {
    MD5(in.data(), in.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The small size shows mostly the cost per call, the large one the throughput. main builds its
// lookup names from these two constants, so a size registered below with another value would not
// reach the ratios.
constexpr int64_t kSmall = 64;
constexpr int64_t kLarge = 1 << 20;

// The registered name is the function's name plus "/" and the argument, such as OursEncode/64.
// Renaming a function means changing the cases table in main too.
BENCHMARK(OursEncode)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(OpenSslEncode)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(OursDecode)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(OpenSslDecode)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(OursMD5)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(OpenSslMD5)->Arg(kSmall)->Arg(kLarge);

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregates such as means and medians are passed over, and so are failed runs. When a name
      // is reported again, the later time replaces the earlier one.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags, such as a filter, out of argv before the benchmarks run.
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nOpenSSL time / our time (above 1.00: ours is faster)\n");
  const char* const cases[][3] = {
      {"Base64 encode", "OursEncode", "OpenSslEncode"},
      {"Base64 decode", "OursDecode", "OpenSslDecode"},
      {"MD5", "OursMD5", "OpenSslMD5"},
  };
  for (const auto& c : cases) {
    for (int64_t size : {kSmall, kLarge}) {
      const std::string suffix = "/" + std::to_string(size);
      auto ours = reporter.times.find(c[1] + suffix);
      auto theirs = reporter.times.find(c[2] + suffix);
      // A filter may have left out one side of a pair; such a case is skipped, as is a zero time
      // that would be divided by.
      if (ours == reporter.times.end() || theirs == reporter.times.end() || ours->second <= 0) continue;
      // With OpenSSL at 120 ns and ours at 80 ns this prints 1.50.
      std::printf("  %-14s %8s bytes: %5.2f\n", c[0], std::to_string(size).c_str(), theirs->second / ours->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
