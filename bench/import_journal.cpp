// A full-bank import from outside: `tonarc import disk.img bank.wav` (a
// 30 kHz mono 16-bit WAVE file that fills bank A of a blank disk) run as a
// new process by turns with the least a rollback journal costs for the
// same change (bench/reference/journal_change.c: the old bytes of the
// catalogue and the bank to a journal, flushed, and the folder; the new
// bytes, flushed; the journal removed and the folder flushed). Each turn
// starts from the blank image, written and flushed before the clock
// starts, as an image that has been on the disk a while. Below the table,
// the median of the turns' ratios.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "bench_files.h"
#include "bench_process.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBankSamples = kSamplesPerUnit * kUnitsPerBank;  // 221,184
// What the import changes: the tone area and directory (135-143) and bank A
// right after them, one run.
constexpr uint64_t kChangeOffset = uint64_t{sectors::kToneParameterArea} * kSectorBytes;
constexpr uint64_t kChangeBytes =
    uint64_t{sectors::kBankB - sectors::kToneParameterArea} * kSectorBytes;

std::optional<double> ratio;

void BM_ImportFullBank(benchmark::State& state) {
  bench::TempDir dir;
  const fs::path image = dir.path() / "disk.img", reference = dir.path() / "copy.img";
  const fs::path wave = dir.path() / "BANK.WAV";
  const std::vector<uint8_t> blank = bench::blankDisk();
  bench::writeWhole(wave, bench::waveFile(kBankSamples - 1, 1, 16));
  auto t = bench::runByTurns(
      state, {TONARC_BINARY, "import", image.string(), wave.string()},
      {TONARC_JOURNAL_REFERENCE, reference.string(), std::to_string(kChangeOffset),
       std::to_string(kChangeBytes)},
      [&] {
        bench::writeWholeOnDisk(image, blank);
        bench::writeWholeOnDisk(reference, blank);
      });
  if (t) ratio = t->ratio;
}
BENCHMARK(BM_ImportFullBank)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
}  // namespace tonarc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nThe program over the least a rollback journal costs (median of the turns):\n");
  tonarc::bench::printRatio("full-bank import", tonarc::ratio, 1.5);
  return 0;
}
