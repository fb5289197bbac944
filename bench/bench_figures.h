#pragma once
// What the benchmark programs share: the console table without colour codes,
// each run's figures kept so that a program can print, below the table, the
// ratios its benchmarks are about. On a busy machine the fastest of several
// repetitions is the figure other work disturbs least, so runs repeated with
// fastestOfRepetitions() are reported by that one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tonarc::bench {

struct Figures {
  double realSeconds = 0;  // per iteration
  double cpuSeconds = 0;
  benchmark::UserCounters counters;
  double counter(const std::string& name) const {
    auto it = counters.find(name);
    return it == counters.end() ? 0 : it->second.value;
  }
};

// Repeats a benchmark and adds the "min" statistic, the one the reporter
// keeps; the table shows only the statistics.
inline benchmark::internal::Benchmark* fastestOfRepetitions(benchmark::internal::Benchmark* b,
                                                            int repetitions) {
  return b->Repetitions(repetitions)
      ->ComputeStatistics(
          "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->DisplayAggregatesOnly(true);
}

class FigureReporter : public benchmark::ConsoleReporter {
 public:
  FigureReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool single = run.run_type == Run::RT_Iteration;
      const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (!single && !fastest) continue;
      const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
      Figures f{run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit, run.counters};
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      auto [it, added] = figures_.try_emplace(name, f);
      if (!added && f.realSeconds < it->second.realSeconds) it->second = f;
    }
  }

  // By function name and arguments ("BM_Import/1/16"); none when the run
  // failed or did not run.
  std::optional<Figures> find(const std::string& name) const {
    auto it = figures_.find(name);
    if (it == figures_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, Figures> figures_;
};

// "label   1.23   (goal: at most 2)", "-" for a figure that is missing, and
// OVER after one above its goal.
inline void printRatio(const std::string& label, std::optional<double> ratio,
                       std::optional<double> goal = std::nullopt) {
  std::string figure = "-";
  if (ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", *ratio);
    figure = text;
  }
  std::string note;
  if (goal) {
    char text[64];
    std::snprintf(text, sizeof text, "   (goal: at most %g)%s", *goal,
                  ratio && *ratio > *goal ? "  OVER" : "");
    note = text;
  }
  std::printf("%-58s %7s%s\n", label.c_str(), figure.c_str(), note.c_str());
}

// Runs the benchmarks the command line selects through the reporter.
inline void runBenchmarks(int& argc, char** argv, FigureReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace tonarc::bench
