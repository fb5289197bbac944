// A 10-second 48 kHz 24-bit stereo WAVE file imported as it would be from
// Ins: sized, then resampled to 30 kHz and written into bank A of a disk in
// memory; beside it the same file decoded by libsndfile alone, all of it and
// the part that a bank holds. A bank holds 221,184 samples, 7.4 s at 30 kHz,
// so the import takes the first 7.4 s of the file (the Cut of a file too
// long). The ratios of import to decoding are printed at the end.

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/block_source.h"
#include "volume/disk_layout.h"
#include "volume/volume.h"
#include "wave/sample_conversion.h"
#include "wave/sound_file.h"
#include "wave/wave_import.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;

constexpr int kFileRate = 48000;
constexpr sf_count_t kFileFrames = 10 * kFileRate;
constexpr uint32_t kBankSamples = kSamplesPerUnit * kUnitsPerBank;  // 221184
// The file's frames that become the bank's samples but its extra slot.
const sf_count_t kBankFrames =
    static_cast<sf_count_t>(std::ceil((kBankSamples - 1) * double{kFileRate} / 30000));

// A disk that is 1440 sectors of memory.
class MemoryDisk : public BlockSource {
 public:
  Medium medium() const override { return Medium::File; }
  std::string name() const override { return "memory.img"; }
  BlockStatus read(int firstSector, int count, std::span<uint8_t> out) override {
    std::copy_n(disk_.begin() + offset(firstSector), count * kSectorBytes, out.begin());
    return BlockStatus::done();
  }
  BlockStatus write(int firstSector, int count, std::span<const uint8_t> in) override {
    std::copy_n(in.begin(), count * kSectorBytes, disk_.begin() + offset(firstSector));
    return BlockStatus::done();
  }
  BlockStatus flush() override { return BlockStatus::done(); }

 private:
  static ptrdiff_t offset(int sector) { return static_cast<ptrdiff_t>(sector) * kSectorBytes; }
  std::vector<uint8_t> disk_ = std::vector<uint8_t>(kDiskBytes);
};

class NoProgress : public ImportProgress {
 public:
  void readingFile(std::string_view) override {}
};

// The sound file in a temporary directory that goes when the benchmark ends:
// two sines a fifth apart and some noise, as a recording might hold.
class SoundBench {
 public:
  SoundBench() : io_(std::make_unique<MemoryDisk>(), prompts_) {
    std::string pattern = (fs::temp_directory_path() / "tonarc-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    SF_INFO info{};
    info.samplerate = kFileRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path().c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error(sf_strerror(nullptr));
    std::vector<double> frames(2 * 4800);
    uint32_t noise = 1;
    for (sf_count_t at = 0; at < kFileFrames; at += 4800) {
      for (size_t i = 0; i < 4800; ++i) {
        const double t = static_cast<double>(at + static_cast<sf_count_t>(i)) / kFileRate;
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.02;
        frames[2 * i] = 0.4 * std::sin(2 * M_PI * 440 * t) + hiss;
        frames[2 * i + 1] = 0.4 * std::sin(2 * M_PI * 660 * t) - hiss;
      }
      sf_writef_double(file, frames.data(), 4800);
    }
    sf_close(file);
  }
  ~SoundBench() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path path() const { return dir_ / "take.wav"; }
  Volume& io() { return io_; }
  PackedBlock ioBuffer() { return ioBuffer_; }
  PcmBlock workBuffer() { return workBuffer_; }

 private:
  fs::path dir_;
  NoPrompts prompts_;
  Volume io_;
  std::array<uint8_t, kBlockBytes> ioBuffer_{};
  std::array<uint8_t, kPcmBlockBytes> workBuffer_{};
};

// Sizing and writing, as Ins does them once the file is picked; the file
// does not fit, so it is cut to the whole bank.
void BM_ImportResampled(benchmark::State& state) {
  SoundBench bench;
  const ImportOptions options{Resampling::ToToneRate, 30000,
                              state.range(0) == 0 ? ChannelUse::First : ChannelUse::Mix};
  NoProgress progress;
  for (auto _ : state) {
    auto info = readSoundInfo(bench.path());
    if (!std::holds_alternative<SoundInfo>(info)) {
      state.SkipWithError("the file is refused");
      break;
    }
    ImportSizing sizing = sizeForImport(std::get<SoundInfo>(info), options);
    ImportBudget budget(uint64_t{kPcmUnitBytes} * kUnitsPerBank);
    if (!budget.fits(sizing.size)) sizing.cutTo(*budget.cutSize());
    budget.add(sizing.size);
    const StreamedTone tone(bench.path(), "take.wav", static_cast<uint32_t>(sizing.size / 2),
                            std::nullopt, options);
    if (writeImportStream(bench.io(), std::span(&tone, 1), 0, 0, budget.unitCount(),
                          bench.ioBuffer(), bench.workBuffer(),
                          progress) != StreamResult::Written) {
      state.SkipWithError("import failed");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBankFrames);
}
BENCHMARK(BM_ImportResampled)->ArgName("mix")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// libsndfile alone: the file opened and `frames` of it decoded to doubles.
void BM_DecodeWithLibsndfile(benchmark::State& state) {
  SoundBench bench;
  const sf_count_t frames = state.range(0) == 0 ? kFileFrames : kBankFrames;
  std::vector<double> piece(2 * 4096);
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* file = sf_open(bench.path().c_str(), SFM_READ, &info);
    if (!file) {
      state.SkipWithError("libsndfile cannot open the file");
      break;
    }
    for (sf_count_t done = 0; done < frames;) {
      sf_count_t n = sf_readf_double(file, piece.data(), std::min<sf_count_t>(4096, frames - done));
      if (n <= 0) break;
      benchmark::DoNotOptimize(piece.data());
      done += n;
    }
    sf_close(file);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}
BENCHMARK(BM_DecodeWithLibsndfile)
    ->ArgName("bank_part")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The console's table, and the mean time of each run kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration)
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times;
};

}  // namespace
}  // namespace tonarc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tonarc::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  auto ratio = [&](const char* import, const char* decode) {
    if (t.count(import) && t.count(decode)) {
      std::printf("%s / %s = %.2f\n", import, decode, t.at(import) / t.at(decode));
    }
  };
  ratio("BM_ImportResampled/mix:0", "BM_DecodeWithLibsndfile/bank_part:0");
  ratio("BM_ImportResampled/mix:0", "BM_DecodeWithLibsndfile/bank_part:1");
  ratio("BM_ImportResampled/mix:1", "BM_DecodeWithLibsndfile/bank_part:1");
  benchmark::Shutdown();
  return 0;
}
