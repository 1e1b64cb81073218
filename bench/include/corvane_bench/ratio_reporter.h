#pragma once
// The console reporter of the bench programs that print a ratio against a reference measured in the
// same run: it also keeps each benchmark's adjusted times per iteration, by the benchmark's name.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace corvane_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double cpu = 0;   // processor time: steadier where other work shares the machine
    double real = 0;  // wall time: for work another thread does
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = {r.GetAdjustedCPUTime(), r.GetAdjustedRealTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The times of a benchmark that ran, or null.
  const Times* Find(const std::string& name) const {
    auto it = times.find(name);
    return it == times.end() ? nullptr : &it->second;
  }

  std::map<std::string, Times> times;
};

}  // namespace corvane_bench
