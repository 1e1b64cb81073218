#pragma once
// A benchmark program's main that also prints how each measured path compares with its reference
// from the same run: the ratio of their median times per iteration (one benchmark against another on
// the same inputs). Repetitions are interleaved at random by default, so that a noisy machine slows
// both sides of a ratio alike; --benchmark_repetitions and the other flags work as usual.
//
//   int main(int argc, char** argv) {
//     return corvane_bench::RunWithRatios(argc, argv, {{"BM_Guest", "BM_Host", "guest call vs host call"}});
//   }

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace corvane_bench {

struct Ratio {
  std::string subject;    // benchmark name as reported (family name plus arguments, e.g. "BM_X/real_time")
  std::string reference;  // the benchmark it is compared with
  std::string label;      // what the ratio means, printed beside it
  // The time compared: CPU time of the benchmark's thread, or wall time for paths whose work runs
  // on other threads (the benchmark then reports real time too).
  bool real_time = false;
  // Per-iteration work of the subject and the reference differs (items per iteration); the ratio is
  // of time per item when both are given.
  double subject_items = 1, reference_items = 1;
};

// The median of `v` (not empty).
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

namespace detail {

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    std::vector<double> cpu, real;  // per iteration, one per repetition
    double median_cpu = -1, median_real = -1;
  };
  std::map<std::string, Times> times;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      Times& t = times[name];
      if (run.run_type == Run::RT_Iteration) {
        t.cpu.push_back(run.GetAdjustedCPUTime());
        t.real.push_back(run.GetAdjustedRealTime());
      } else if (run.aggregate_name == "median") {
        t.median_cpu = run.GetAdjustedCPUTime();
        t.median_real = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

inline double MedianOf(const CollectingReporter::Times& t, bool real_time) {
  const std::vector<double>& v = real_time ? t.real : t.cpu;
  if (!v.empty()) return Median(v);
  return real_time ? t.median_real : t.median_cpu;
}

}  // namespace detail

inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  // Interleaving unless the command line decides otherwise.
  std::vector<char*> args(argv, argv + argc);
  bool interleaving_given = false;
  for (int i = 1; i < argc; ++i) {
    interleaving_given |= std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
  }
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!interleaving_given) args.push_back(interleave);
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  detail::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  bool any = false;
  for (const Ratio& r : ratios) {
    auto s = reporter.times.find(r.subject), ref = reporter.times.find(r.reference);
    if (s == reporter.times.end() || ref == reporter.times.end()) continue;
    const double subject = detail::MedianOf(s->second, r.real_time) / r.subject_items;
    const double reference = detail::MedianOf(ref->second, r.real_time) / r.reference_items;
    if (subject <= 0 || reference <= 0) continue;
    if (!any) std::printf("\nRatios of median times, subject / reference, from this run:\n");
    any = true;
    std::printf("  %-58s %7.3fx  (%s / %s, %s time)\n", r.label.c_str(), subject / reference, r.subject.c_str(),
                r.reference.c_str(), r.real_time ? "wall" : "CPU");
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace corvane_bench
