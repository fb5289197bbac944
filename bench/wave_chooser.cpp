// The WAVE chooser with 100 files in WAVES and with 10,000: the folder
// searched (findFiles, "*.WAV", and "*.TON" as the tone file beside an
// imported WAVE file is looked up), and the chooser opened and a file picked
// with Enter (chooseFile on a headless console). A folder of 10,000 entries
// of which only 100 are WAVE files shows what matching the name before any
// stat saves. Beside them, for scale, an import of 16 files that fill a bank
// together (as Ins writes them: sized, tone blocks made, the stream, the
// tone areas, one flush).
//
// Ins itself is not run here: it reads WAVES once per command, opens the
// chooser over that reading for every file it takes, and looks up each
// file's tone file in it. Below the table, an import of 16 files with 10,000
// files in the folder is put beside one with 100, with those searches
// (BM_InsSearches) and, for scale, with a search of the folder for every
// chooser and tone file.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "bench_files.h"
#include "media/files.h"
#include "terminal/headless_console.h"
#include "ui/file_chooser.h"
#include "ui/ui.h"
#include "wave/sound_file.h"
#include "volume/tone_record.h"
#include "wave/wave_import.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;

constexpr int kImported = 16;

// A home whose WAVES holds `files` files, `waves` of them WAVE files and the
// rest tone files; made once for the whole run, as making 10,000 files takes
// longer than searching them.
const fs::path& homeWith(int files, int waves) {
  static std::map<std::pair<int, int>, std::unique_ptr<bench::TempDir>> homes;
  auto& home = homes[{files, waves}];
  if (!home) {
    home = std::make_unique<bench::TempDir>();
    const fs::path dir = home->path() / "WAVES";
    fs::create_directory(dir);
    const std::vector<uint8_t> wave = bench::waveFile(64, 1, 16);
    const std::vector<uint8_t> tone(134, 0);
    for (int i = 0; i < files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "TAKE%05d.%s", i, i < waves ? "WAV" : "TON");
      bench::writeWhole(dir / name, i < waves ? wave : tone);
    }
  }
  return home->path();
}

void folderArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"files", "waves"})->Args({100, 100})->Args({10000, 100})->Args({10000, 10000});
  b->Unit(benchmark::kMicrosecond);
  bench::fastestOfRepetitions(b, 5);
}

void BM_FindWaveFiles(benchmark::State& state) {
  const fs::path dir =
      homeWith(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))) / "WAVES";
  size_t found = 0;
  for (auto _ : state) found = findFiles(dir, "*.WAV").size();
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindWaveFiles)->Apply(folderArgs);

void BM_FindToneFiles(benchmark::State& state) {
  const fs::path dir =
      homeWith(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))) / "WAVES";
  size_t found = 0;
  for (auto _ : state) found = findFiles(dir, "*.TON").size();
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindToneFiles)->Apply(folderArgs);

// The chooser as Ins opens it: its window drawn, the list filled, Enter.
void BM_OpenChooser(benchmark::State& state) {
  const fs::path& home =
      homeWith(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  HeadlessConsole console;
  Ui ui(console);
  ui.video.cursor = at(5, 1);
  for (auto _ : state) {
    console.key(keys::kEnter);
    std::optional<ChosenFile> chosen = chooseFile(ui, home, masks::kWaves);
    if (!chosen) {
      state.SkipWithError("nothing chosen");
      return;
    }
    benchmark::DoNotOptimize(chosen->path);
  }
}
BENCHMARK(BM_OpenChooser)->Apply(folderArgs);

// The searches of one Ins of 16 files: WAVES read once, the chooser opened
// over that reading for every file, and each file's tone file looked up in it.
void BM_InsSearches(benchmark::State& state) {
  const fs::path& home =
      homeWith(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  HeadlessConsole console;
  Ui ui(console);
  ui.video.cursor = at(5, 1);
  for (auto _ : state) {
    FolderScans folders;
    const FolderScan& folder = folders.of(workingDirectory(home, masks::kWaves));
    const FileList waves = listFiles(folder, masks::kWaves);
    for (int k = 0; k < kImported; ++k) {
      console.key(keys::kEnter);
      std::optional<ChosenFile> chosen = chooseFile(ui, waves);
      if (!chosen) {
        state.SkipWithError("nothing chosen");
        return;
      }
      benchmark::DoNotOptimize(chosen->path);
    }
    for (int k = 0; k < kImported; ++k) {
      benchmark::DoNotOptimize(folder.findIgnoringCase("PART" + std::to_string(k + 1) + ".ton"));
    }
  }
}
BENCHMARK(BM_InsSearches)->Apply(folderArgs);

class NoProgress : public ImportProgress {
 public:
  void readingFile(std::string_view) override {}
};

// Sixteen files that together fill bank A, imported into a blank image as
// Ins imports them once they are picked.
void BM_ImportSixteenFiles(benchmark::State& state) {
  bench::TempDir dir;
  const fs::path image = dir.path() / "disk.sdk";
  bench::writeWhole(image, bench::blankDisk());
  constexpr uint32_t kBankSamples = kSamplesPerUnit * kUnitsPerBank;
  // Each tone takes its samples and its extra slot.
  const std::vector<uint8_t> wave = bench::waveFile(kBankSamples / kImported - 1, 1, 16);
  std::vector<fs::path> paths;
  for (int k = 0; k < kImported; ++k) {
    paths.push_back(dir.path() / ("PART" + std::to_string(k + 1) + ".WAV"));
    bench::writeWhole(paths.back(), wave);
  }
  NoPrompts prompts;
  std::unique_ptr<Volume> volume = bench::openSoundDisk(image, systemFileOps(), prompts);
  std::array<uint8_t, kBlockBytes> packed{};
  std::array<uint8_t, kPcmBlockBytes> pcm{};
  NoProgress progress;
  for (auto _ : state) {
    const ImportOptions options;
    ImportBudget budget(uint64_t{kPcmUnitBytes} * kUnitsPerBank);
    std::vector<ImportSizing> sizings;
    for (const fs::path& path : paths) {
      auto info = readSoundInfo(path);
      if (!std::holds_alternative<SoundInfo>(info)) {
        state.SkipWithError("a file is refused");
        return;
      }
      sizings.push_back(sizeForImport(std::get<SoundInfo>(info), options));
      if (!budget.fits(sizings.back().size)) {
        state.SkipWithError("the files do not fit");
        return;
      }
      budget.add(sizings.back().size);
    }
    std::vector<StreamedTone> stream;
    uint32_t next = 0;
    for (int k = 0; k < kImported; ++k) {
      ImportedTone made;
      made.slot = k;
      made.name = "PART" + std::to_string(k + 1);
      made.unitCount = budget.unitCount();
      made.start = next;
      made.samples = static_cast<uint32_t>(sizings[k].size / 2);
      fillImportedBlock(volume->tone(k), made);
      volume->syncDirectoryEntry(k);
      next = made.start + made.samples + 1;
      stream.emplace_back(paths[k], paths[k].filename().string(), made.samples, std::nullopt,
                          options);
    }
    if (writeImportStream(*volume, stream, 0, 0, budget.unitCount(), packed, pcm, progress) !=
            StreamResult::Written ||
        !volume->writeToneAreas().done() || !volume->flush().done()) {
      state.SkipWithError("import failed");
      return;
    }
  }
}
BENCHMARK(BM_ImportSixteenFiles)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace tonarc

int main(int argc, char** argv) {
  using tonarc::bench::printRatio;
  tonarc::bench::FigureReporter reporter;
  tonarc::bench::runBenchmarks(argc, argv, reporter);
  auto seconds = [&](const std::string& name, int files, int waves) -> std::optional<double> {
    auto f =
        reporter.find(name + "/files:" + std::to_string(files) + "/waves:" + std::to_string(waves));
    if (!f) return std::nullopt;
    return f->realSeconds;
  };
  auto over = [](std::optional<double> a, std::optional<double> b) -> std::optional<double> {
    if (!a || !b) return std::nullopt;
    return *a / *b;
  };
  std::printf("\nWith 10,000 files in WAVES over with 100 (fastest of the repetitions):\n");
  const std::pair<const char*, const char*> searches[] = {{"BM_FindWaveFiles", "*.WAV searched"},
                                                          {"BM_FindToneFiles", "*.TON searched"},
                                                          {"BM_OpenChooser", "chooser opened"}};
  for (const auto& [name, what] : searches) {
    // A search alone grows with the folder; the goal is the command's.
    printRatio(std::string(what) + ", 10,000 WAVE files",
               over(seconds(name, 10000, 10000), seconds(name, 100, 100)));
    printRatio(std::string(what) + ", 100 WAVE and 9,900 tone files",
               over(seconds(name, 10000, 100), seconds(name, 100, 100)));
  }

  auto import = reporter.find("BM_ImportSixteenFiles");
  auto open = [&](int files) { return seconds("BM_OpenChooser", files, files); };
  auto tones = [&](int files) { return seconds("BM_FindToneFiles", files, files); };
  if (import && open(100) && open(10000) && tones(100) && tones(10000)) {
    const double i = import->realSeconds;
    std::printf(
        "\nAn import of 16 files (%.1f ms) with 10,000 WAVE files in WAVES over with 100:\n",
        1e3 * i);
    auto ins = [&](int files, int waves) { return seconds("BM_InsSearches", files, waves); };
    if (ins(100, 100) && ins(10000, 10000) && ins(10000, 100)) {
      printRatio("as Ins searches, 10,000 WAVE files",
                 (*ins(10000, 10000) + i) / (*ins(100, 100) + i), 2);
      printRatio("as Ins searches, 100 WAVE and 9,900 tone files",
                 (*ins(10000, 100) + i) / (*ins(100, 100) + i), 2);
    }
    printRatio("with a search for every chooser and tone file",
               (16 * (*open(10000) + *tones(10000)) + i) / (16 * (*open(100) + *tones(100)) + i));
  }
  benchmark::Shutdown();
  return 0;
}
