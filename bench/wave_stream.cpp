// A full bank between an image file and WAVE files, both ways, each beside a
// plain copy of the same bytes: one pread, one pwrite and one fdatasync, with
// nothing converted and none of the program's own file code.
//
// Export: bank A holds six tones of three units each, and every one is put
// to the PC as P puts it: planExport and exportTone into a SafeFile (the
// WAVE file), then the tone file, each file synced and renamed. Import: one
// WAVE file that fills bank A to its last slot, taken as Ins takes it: the
// header read and sized (readSoundInfo, sizeForImport), the tone's block
// made, the samples written (writeImportStream), the tone areas written and
// the volume flushed, the one flush that puts it all on the disk: the
// samples into the free units first, then the catalogue through the
// journal, whose flush of the image takes the samples too. The image is
// opened over FileOps that count the calls that flush, and a full-bank
// import must make at most 4 of them.
//
// Bytes per second are those of the bank on the disk (221,184 samples of 12
// bits packed in 331,776 bytes), whatever the depth of the WAVE file, so
// that the depths compare. The program and the plain copy run by turns in
// every iteration; ratio_to_copy is the median of their ratios, which the
// load of a busy machine disturbs least.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "bench_files.h"
#include "bench_process.h"
#include "terminal/cp437.h"
#include "media/files.h"
#include "media/safe_file.h"
#include "volume/volume.h"
#include "wave/sample_conversion.h"
#include "wave/sound_file.h"
#include "volume/tone_record.h"
#include "wave/tone_file.h"
#include "wave/wave_export.h"
#include "wave/wave_import.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kBankSamples = kSamplesPerUnit * kUnitsPerBank;     // 221,184
constexpr uint64_t kBankPackedBytes = uint64_t{kBankSamples} * 3 / 2;  // 331,776
constexpr uint64_t kBankOffset = uint64_t{sectors::kBankA} * kSectorBytes;
constexpr int kExportTones = 6;
constexpr int kUnitsPerTone = kUnitsPerBank / kExportTones;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The real calls, with those that put data or names on the medium counted.
class CountingFileOps : public FileOps {
 public:
  ssize_t pread(int fd, void* data, size_t bytes, off_t offset) override {
    return real_.pread(fd, data, bytes, offset);
  }
  ssize_t pwrite(int fd, const void* data, size_t bytes, off_t offset) override {
    ++writes;
    return real_.pwrite(fd, data, bytes, offset);
  }
  int fdatasync(int fd) override {
    ++syncs;
    const auto start = Clock::now();
    const int result = real_.fdatasync(fd);
    syncSeconds += secondsSince(start);
    return result;
  }
  int ftruncate(int fd, off_t length) override { return real_.ftruncate(fd, length); }
  int unlink(const fs::path& path) override { return real_.unlink(path); }
  int create(const fs::path& path) override { return real_.create(path); }
  int rename(const fs::path& from, const fs::path& to) override { return real_.rename(from, to); }
  int link(const fs::path& from, const fs::path& to) override { return real_.link(from, to); }
  int syncDirectory(const fs::path& dir) override {
    ++syncs;
    const auto start = Clock::now();
    const int result = real_.syncDirectory(dir);
    syncSeconds += secondsSince(start);
    return result;
  }
  int syncs = 0;
  int writes = 0;
  double syncSeconds = 0;  // spent in the calls that flush

 private:
  FileOps& real_ = systemFileOps();
};

class NoProgress : public ImportProgress {
 public:
  void readingFile(std::string_view) override {}
};

// A blank W-30 disk (the catalogue F writes) with noise in its banks, in a
// temporary directory that goes with the object, opened as a volume over
// the counting calls.
class Disk {
 public:
  Disk() {
    fs::create_directory(waves());
    const std::vector<uint8_t> bytes = bench::blankDisk();
    bench::writeWhole(image(), bytes);
    bench::writeWhole(plainImage(), bytes);
    volume_ = bench::openSoundDisk(image(), ops, prompts_);
  }
  ~Disk() { volume_.reset(); }
  fs::path image() const { return dir_.path() / "bank.sdk"; }
  // A copy for the plain copies to write into.
  fs::path plainImage() const { return dir_.path() / "plain.sdk"; }
  fs::path waves() const { return dir_.path() / "WAVES"; }
  Volume& volume() { return *volume_; }
  PackedBlock ioBuffer() { return ioBuffer_; }
  PcmBlock workBuffer() { return workBuffer_; }

  CountingFileOps ops;

 private:
  bench::TempDir dir_;
  NoPrompts prompts_;
  std::unique_ptr<Volume> volume_;
  std::array<uint8_t, kBlockBytes> ioBuffer_{};
  std::array<uint8_t, kPcmBlockBytes> workBuffer_{};
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void report(benchmark::State& state, const std::vector<double>& ours,
            const std::vector<double>& plain) {
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / plain[i]);
  state.counters["ratio_to_copy"] = median(ratios);
  state.counters["median_ms"] = 1e3 * median(ours);
  state.counters["copy_ms"] = 1e3 * median(plain);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kBankPackedBytes));
}

// Bank A: six tones of three units each, recorded in the catalogue.
void fillBankWithTones(Disk& disk) {
  Volume& volume = disk.volume();
  for (int k = 0; k < kExportTones; ++k) {
    ImportedTone made;
    made.slot = k;
    made.name = "TONE" + std::to_string(k + 1);
    made.mainSlot = k;
    made.firstUnit = k * kUnitsPerTone;
    made.unitCount = kUnitsPerTone;
    made.samples = kUnitsPerTone * kSamplesPerUnit - 1;
    fillImportedBlock(volume.tone(k), made);
    volume.syncDirectoryEntry(k);
  }
  if (!volume.writeToneAreas().done() || !volume.flush().done()) {
    throw std::runtime_error("cannot write the tones");
  }
}

// P, "All", for every tone of the bank: the WAVE file and the tone file.
// The bytes written, or 0 when a file failed.
uint64_t exportEveryTone(Disk& disk) {
  Volume& volume = disk.volume();
  uint64_t bytes = 0;
  for (int slot = 0; slot < kExportTones; ++slot) {
    const ToneRecord& record = volume.tone(slot);
    const std::string base = utf8FromCp437(exportBaseName(record.entry.name));
    const fs::path wave = disk.waves() / (base + ".wav");
    auto created = SafeFile::create(wave);
    auto* file = std::get_if<SafeFile>(&created);
    if (file == nullptr ||
        exportTone(volume, planExport(record, ExportMode::WholeArea), *file, disk.ioBuffer(),
                   disk.workBuffer()) != ExportOutcome::Written ||
        file->commit() != std::nullopt) {
      return 0;
    }
    if (saveFile(disk.waves() / (base + ".ton"), makeToneFile(record)) != std::nullopt) return 0;
    bytes += fs::file_size(wave) + kToneFileBytes;
  }
  return bytes;
}

// The bank read with one pread; `bytes` written to a new file with one
// pwrite and one fdatasync.
void plainExport(Disk& disk, std::vector<uint8_t>& bank, const std::vector<uint8_t>& bytes) {
  int image = bench::openOrThrow(disk.plainImage(), O_RDONLY);
  const bool read =
      ::pread(image, bank.data(), bank.size(), kBankOffset) == static_cast<ssize_t>(bank.size());
  ::close(image);
  int out = bench::openOrThrow(disk.waves() / "plain.out", O_WRONLY | O_CREAT | O_TRUNC);
  const bool written =
      ::pwrite(out, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  const bool synced = ::fdatasync(out) == 0;
  ::close(out);
  if (!read || !written || !synced) throw std::runtime_error("plain copy failed");
}

void BM_ExportBank(benchmark::State& state) {
  Disk disk;
  fillBankWithTones(disk);
  const uint64_t fileBytes = exportEveryTone(disk);
  std::vector<uint8_t> bank(kBankPackedBytes), files(fileBytes, 0x5A);
  std::vector<double> ours, plain;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (exportEveryTone(disk) != fileBytes) {
      state.SkipWithError("export failed");
      return;
    }
    ours.push_back(secondsSince(start));
    state.SetIterationTime(ours.back());
    const auto copyStart = Clock::now();
    plainExport(disk, bank, files);
    plain.push_back(secondsSince(copyStart));
  }
  report(state, ours, plain);
  state.counters["files"] = 2 * kExportTones;
  state.counters["file_bytes"] = static_cast<double>(fileBytes);
}
BENCHMARK(BM_ExportBank)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The same six tones by `tonarc export IMAGE -o DIR --whole-area --force`,
// the program run as a process, beside cp of the twelve files it writes into
// another folder and `sync -d` of them (one fdatasync each), by turns.
void BM_ExportCommand(benchmark::State& state) {
  bench::TempDir dir;
  const fs::path image = dir.path() / "bank.sdk", out = dir.path() / "out",
                 copies = dir.path() / "copies";
  {
    Disk disk;
    fillBankWithTones(disk);
    fs::copy_file(disk.image(), image);
  }
  fs::create_directory(copies);
  // Whole areas, as the in-process export above writes them.
  const std::vector<std::string> ours = {TONARC_BINARY, "export", image.string(), "-o",
                                         out.string(), "--whole-area", "--force"};
  const std::vector<std::string> copy = {
      "/bin/sh", "-c", "cp \"$0\"/* \"$1\"/ && sync -d \"$1\"/*", out.string(),
      copies.string()};
  if (!bench::runProcess(ours)) {
    state.SkipWithError("tonarc export failed");
    for (auto _ : state) {
    }
    return;
  }
  std::vector<double> program, plain;
  for (auto _ : state) {
    auto a = bench::runProcess(ours);
    auto b = bench::runProcess(copy);
    if (!a || !b) {
      state.SkipWithError(a ? "cp failed" : "tonarc export failed");
      return;
    }
    program.push_back(a->seconds);
    plain.push_back(b->seconds);
    state.SetIterationTime(a->seconds);
  }
  std::vector<double> ratios;
  for (size_t i = 0; i < program.size(); ++i) ratios.push_back(program[i] / plain[i]);
  state.counters["ratio_to_copy"] = median(ratios);
  state.counters["median_ms"] = 1e3 * median(program);
  state.counters["copy_ms"] = 1e3 * median(plain);
  state.counters["files"] = static_cast<double>(
      std::distance(fs::directory_iterator(out), fs::directory_iterator()));
}
BENCHMARK(BM_ExportCommand)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The calls one import made on the image and its journal.
struct Calls {
  int syncs = 0;   // fdatasync and directory syncs
  int writes = 0;  // pwrite
};

// Ins of one file that fills bank A from its first unit; none when the
// import failed.
std::optional<Calls> importFullBank(Disk& disk, const fs::path& path) {
  Volume& volume = disk.volume();
  const Calls before{disk.ops.syncs, disk.ops.writes};
  disk.ops.syncSeconds = 0;
  auto info = readSoundInfo(path);
  if (!std::holds_alternative<SoundInfo>(info)) return std::nullopt;
  const ImportOptions options;
  ImportSizing sizing = sizeForImport(std::get<SoundInfo>(info), options);
  ImportBudget budget(uint64_t{kPcmUnitBytes} * kUnitsPerBank);
  if (!budget.fits(sizing.size)) return std::nullopt;
  budget.add(sizing.size);

  ToneRecord& record = volume.tone(0);
  ImportedTone made;
  made.name = "IN";
  made.rateCode = rateCodeFor(std::get<SoundInfo>(info).sampleRate);
  made.unitCount = budget.unitCount();
  made.samples = static_cast<uint32_t>(sizing.size / 2);
  made.loopStart = sizing.loopStart;
  fillImportedBlock(record, made);
  volume.syncDirectoryEntry(0);
  std::optional<uint32_t> forwardLoop;
  if (record.loopMode == 0) forwardLoop = record.loop.get();
  const StreamedTone tone(path, path.filename().string(), made.samples, forwardLoop, options);

  NoProgress progress;
  if (writeImportStream(volume, std::span(&tone, 1), 0, 0, budget.unitCount(), disk.ioBuffer(),
                        disk.workBuffer(), progress) != StreamResult::Written ||
      !volume.writeToneAreas().done() || !volume.flush().done()) {
    return std::nullopt;
  }
  return Calls{disk.ops.syncs - before.syncs, disk.ops.writes - before.writes};
}

// The WAVE file read with one pread; the bank's bytes written into the
// image with one pwrite and one fdatasync. The seconds of the fdatasync.
double plainImport(Disk& disk, const fs::path& path, std::vector<uint8_t>& wave,
                   const std::vector<uint8_t>& bank) {
  int in = bench::openOrThrow(path, O_RDONLY);
  const bool read = ::pread(in, wave.data(), wave.size(), 0) == static_cast<ssize_t>(wave.size());
  ::close(in);
  int image = bench::openOrThrow(disk.plainImage(), O_WRONLY);
  const bool written =
      ::pwrite(image, bank.data(), bank.size(), kBankOffset) == static_cast<ssize_t>(bank.size());
  const auto syncStart = Clock::now();
  const bool synced = ::fdatasync(image) == 0;
  const double syncSeconds = secondsSince(syncStart);
  ::close(image);
  if (!read || !written || !synced) throw std::runtime_error("plain copy failed");
  return syncSeconds;
}

// Arguments: channels and bits of the WAVE file.
void BM_ImportFullBank(benchmark::State& state) {
  Disk disk;
  const auto channels = static_cast<uint16_t>(state.range(0));
  const auto bits = static_cast<uint16_t>(state.range(1));
  const fs::path in = disk.waves() / "IN.WAV";
  const std::vector<uint8_t> file = bench::waveFile(kBankSamples - 1, channels, bits);
  bench::writeWhole(in, file);
  std::vector<uint8_t> wave(file.size()), bank(kBankPackedBytes, 0xA5);
  std::vector<double> ours, plain, oursInSync, plainInSync;
  Calls most;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::optional<Calls> calls = importFullBank(disk, in);
    if (!calls) {
      state.SkipWithError("import failed");
      return;
    }
    ours.push_back(secondsSince(start));
    state.SetIterationTime(ours.back());
    most.syncs = std::max(most.syncs, calls->syncs);
    most.writes = std::max(most.writes, calls->writes);
    oursInSync.push_back(disk.ops.syncSeconds);
    const auto copyStart = Clock::now();
    plainInSync.push_back(plainImport(disk, in, wave, bank));
    plain.push_back(secondsSince(copyStart));
  }
  report(state, ours, plain);
  state.counters["sync_calls"] = most.syncs;
  state.counters["pwrite_calls"] = most.writes;
  // Of the times above, what the flushing calls took.
  state.counters["sync_ms"] = 1e3 * median(oursInSync);
  state.counters["copy_sync_ms"] = 1e3 * median(plainInSync);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ImportFullBank)
    ->ArgNames({"channels", "bits"})
    ->Args({1, 8})
    ->Args({1, 16})
    ->Args({2, 24})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tonarc

int main(int argc, char** argv) {
  tonarc::bench::FigureReporter reporter;
  tonarc::bench::runBenchmarks(argc, argv, reporter);
  std::printf("\nProgram over the plain copy (median of the iterations' ratios):\n");
  auto ratio = [&](const std::string& name) -> std::optional<double> {
    auto f = reporter.find(name);
    if (!f) return std::nullopt;
    return f->counter("ratio_to_copy");
  };
  tonarc::bench::printRatio("export of every tone of a full bank (12 files)",
                            ratio("BM_ExportBank"));
  for (const char* depth : {"channels:1/bits:8", "channels:1/bits:16", "channels:2/bits:24"}) {
    tonarc::bench::printRatio(std::string("full-bank import, ") + depth,
                              ratio(std::string("BM_ImportFullBank/") + depth), 2);
  }
  std::printf(
      "\nSync calls (fdatasync and directory syncs) of one full-bank import, the\n"
      "milliseconds spent in them, and in the plain copy's one fdatasync:\n");
  for (const char* depth : {"channels:1/bits:8", "channels:1/bits:16", "channels:2/bits:24"}) {
    auto f = reporter.find(std::string("BM_ImportFullBank/") + depth);
    if (!f) continue;
    const double calls = f->counter("sync_calls");
    std::printf("%-40s %3.0f calls (at most 4)%s  %6.1f ms   copy %6.1f ms\n", depth, calls,
                calls <= 4 ? "" : " OVER", f->counter("sync_ms"), f->counter("copy_sync_ms"));
  }
  benchmark::Shutdown();
  return 0;
}
