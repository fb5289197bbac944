// The start of a batch command, measured from outside: `tonarc --version`
// and `tonarc list one.img` run as new processes (posix_spawn, output to
// /dev/null) by turns with a C program linked to the C library alone that
// does the same (bench/reference/list_image.c: open, read the catalogue
// sectors, print), and mdir of a FAT image of the same size when mtools is
// there. The figures are medians of the turns; below the table, the ratios
// of tonarc over its reference, and the memory each process held at most.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "bench_files.h"
#include "bench_process.h"
#include "volume/tone_record.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;

using bench::runProcess;

struct Image {
  bench::TempDir dir;
  fs::path w30 = dir.path() / "one.img";
  fs::path fat = dir.path() / "fat.img";
  bool haveMdir = false;
  Image() {
    std::vector<uint8_t> bytes = bench::blankDisk();
    uint8_t* area = bytes.data() + sectors::kToneParameterArea * kSectorBytes;
    uint8_t* directory = bytes.data() + sectors::kToneDirectory * kSectorBytes;
    for (int slot = 0; slot < 6; ++slot) {
      uint8_t* block = area + slot * kToneBlockBytes;
      const std::string name = "TONE" + std::to_string(1000 + slot);
      std::memcpy(block, name.data(), 8);
      block[tone::kBank] = 0;
      block[tone::kFirstUnit] = static_cast<uint8_t>(slot * 3);
      block[tone::kUnitCount] = 3;
      block[tone::kMainTone] = static_cast<uint8_t>(slot);
      block[tone::kSubtone] = 0;
      std::memcpy(directory + slot * kDirectoryEntryBytes, block, kDirectoryEntryBytes);
    }
    bench::writeWhole(w30, bytes);
    // A FAT floppy of the same 720 KiB with six small files, for mdir.
    const std::string f = "'" + fat.string() + "'";
    if (runProcess({"/bin/sh", "-c",
                    "command -v mformat >/dev/null && command -v mdir >/dev/null && mformat -C -f "
                    "720 -i " + f + " :: && for n in 1 2 3 4 5 6; do head -c 36864 '" +
                        w30.string() + "' | mcopy -i " + f + " - ::TONE$n.BIN || exit 1; done"})) {
      haveMdir = true;
    }
  }
};

Image& image() {
  static Image i;
  return i;
}

std::map<std::string, bench::ByTurns>& pairs() {
  static std::map<std::string, bench::ByTurns> p;
  return p;
}

void byTurns(benchmark::State& state, const std::string& name, const std::vector<std::string>& program,
             const std::vector<std::string>& reference) {
  if (auto t = bench::runByTurns(state, program, reference)) {
    pairs()[name] = *t;
    state.counters["program_MB"] = static_cast<double>(t->programKiB) / 1024;
  }
}

void BM_Version(benchmark::State& state) {
  byTurns(state, "tonarc --version", {TONARC_BINARY, "--version"},
          {TONARC_REFERENCE, "--version"});
}

void BM_List(benchmark::State& state) {
  Image& i = image();
  byTurns(state, "tonarc list one.img", {TONARC_BINARY, "list", i.w30.string()},
          {TONARC_REFERENCE, "list", i.w30.string()});
}

void BM_ListBesideMdir(benchmark::State& state) {
  Image& i = image();
  if (!i.haveMdir) {
    state.SkipWithError("no mtools");
    for (auto _ : state) {
    }
    return;
  }
  byTurns(state, "tonarc list one.img beside mdir", {TONARC_BINARY, "list", i.w30.string()},
          {"/usr/bin/mdir", "-i", i.fat.string(), "::"});
}

BENCHMARK(BM_Version)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_ListBesideMdir)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace tonarc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [name, p] : tonarc::pairs()) {
    char label[160];
    std::snprintf(label, sizeof label, "%s: %.2f ms (%.1f MB) / reference %.2f ms (%.1f MB)",
                  name.c_str(), p.program * 1e3, static_cast<double>(p.programKiB) / 1024,
                  p.reference * 1e3, static_cast<double>(p.referenceKiB) / 1024);
    tonarc::bench::printRatio(label, p.ratio, 1.5);
  }
  return 0;
}
