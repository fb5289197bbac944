#pragma once
// The program run from outside, as a user runs it: a new process, its output
// to /dev/null, timed from spawn to exit, with the most memory it held.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tonarc::bench {

struct ProcessRun {
  double seconds = 0;
  long maxResidentKiB = 0;
};

// None when it cannot be started or does not exit with 0.
inline std::optional<ProcessRun> runProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return ProcessRun{spent.count(), usage.ru_maxrss};
}

// A program and its reference, run by turns `state`'s iterations long so
// that both see the same load: the medians of their times and of the
// iterations' ratios, and the most memory each held.
struct ByTurns {
  double program = 0, reference = 0, ratio = 0;
  long programKiB = 0, referenceKiB = 0;
};

inline double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// beforeTurn, where given, runs before each turn with the clock stopped:
// to put back what the last turn changed.
template <typename State>
std::optional<ByTurns> runByTurns(State& state, const std::vector<std::string>& program,
                                  const std::vector<std::string>& reference,
                                  const std::function<void()>& beforeTurn = {}) {
  std::vector<double> ours, theirs, ratios;
  ByTurns t;
  for (auto _ : state) {
    if (beforeTurn) {
      state.PauseTiming();
      beforeTurn();
      state.ResumeTiming();
    }
    auto a = runProcess(program);
    auto b = runProcess(reference);
    if (!a || !b) {
      state.SkipWithError(("cannot run " + (a ? reference[0] : program[0])).c_str());
      return std::nullopt;
    }
    ours.push_back(a->seconds);
    theirs.push_back(b->seconds);
    ratios.push_back(a->seconds / b->seconds);
    t.programKiB = std::max(t.programKiB, a->maxResidentKiB);
    t.referenceKiB = std::max(t.referenceKiB, b->maxResidentKiB);
  }
  t.program = medianOf(ours);
  t.reference = medianOf(theirs);
  t.ratio = medianOf(ratios);
  state.counters["program_ms"] = t.program * 1e3;
  state.counters["reference_ms"] = t.reference * 1e3;
  state.counters["ratio"] = t.ratio;
  return t;
}

}  // namespace tonarc::bench
