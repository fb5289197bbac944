// tonarc convert raw -> HFE and HFE -> raw, the program run as a process,
// each by turns with dd writing the same output's bytes with conv=fsync
// (what the least a convert must do costs: the bytes to a new file, on the
// disk). Below the table, the median ratios of the turns.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench_figures.h"
#include "bench_files.h"
#include "bench_process.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;

struct Images {
  bench::TempDir dir;
  fs::path raw = dir.path() / "in.img", hfe = dir.path() / "in.hfe";
  Images() {
    bench::writeWhole(raw, bench::blankDisk());
    if (!bench::runProcess({TONARC_BINARY, "convert", raw.string(), hfe.string(), "--force"})) {
      throw std::runtime_error("tonarc convert failed");
    }
  }
};

Images& images() {
  static Images i;
  return i;
}

std::map<std::string, double>& ratios() {
  static std::map<std::string, double> r;
  return r;
}

void convert(benchmark::State& state, const std::string& name, const fs::path& in,
             const fs::path& sameBytes, const std::string& out) {
  const fs::path target = images().dir.path() / out, copy = images().dir.path() / ("dd-" + out);
  auto t = bench::runByTurns(
      state, {TONARC_BINARY, "convert", in.string(), target.string(), "--force"},
      {"/bin/dd", "if=" + sameBytes.string(), "of=" + copy.string(), "bs=1M", "conv=fsync",
       "status=none"});
  if (t) ratios()[name] = t->ratio;
}

void BM_RawToHfe(benchmark::State& state) {
  convert(state, "convert raw -> HFE", images().raw, images().hfe, "out.hfe");
}
void BM_HfeToRaw(benchmark::State& state) {
  convert(state, "convert HFE -> raw", images().hfe, images().raw, "out.img");
}

BENCHMARK(BM_RawToHfe)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_HfeToRaw)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
}  // namespace tonarc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nThe program over dd conv=fsync of the output's bytes (median of the turns):\n");
  for (const auto& [name, ratio] : tonarc::ratios()) tonarc::bench::printRatio(name, ratio, 1.5);
  return 0;
}
