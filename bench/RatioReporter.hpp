// What the SNMP benchmarks share: a console reporter that keeps each benchmark's items
// per second (the median of the repetitions, or the single run's rate), and the line
// that prints the ratio of ours to the anchor measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto it = r.counters.find("items_per_second");
      if (it == r.counters.end()) continue;
      const std::string name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") medians[name] = it->second.value;
      if (r.run_type == Run::RT_Iteration) rates[name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Rate(const std::string& name) const {
    auto m = medians.find(name);
    if (m != medians.end()) return m->second;
    auto r = rates.find(name);
    return r == rates.end() ? 0 : r->second;
  }
  std::map<std::string, double> rates, medians;
};

inline void PrintRatio(const RatioReporter& r, const char* ours, const char* theirs, const char* what,
                       const char* unit = "traps/s") {
  const double a = r.Rate(ours), b = r.Rate(theirs);
  if (a <= 0 || b <= 0) return;
  std::printf("%-66s %6.2fx  (%.0f vs %.0f %s)\n", what, a / b, a, b, unit);
}

// Five repetitions unless the command line says otherwise: the ratios compare medians,
// which a busy machine disturbs less than single runs.
inline void InitializeWithRepetitions(int argc, char** argv) {
  static std::vector<char*> args;
  static std::string repetitions = "--benchmark_repetitions=5";
  args.assign(argv, argv + argc);
  bool given = false;
  for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
  if (!given) args.push_back(&repetitions[0]);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
}
