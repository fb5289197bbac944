// A full bank between an image file and a WAVE file, both ways, beside a
// plain copy of the same bytes through the same file calls. The streams use
// only the two block buffers; the heap_bytes counter is what the heap gave
// out per iteration (file paths and the like), which stays small and does
// not grow with the bank.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/diskette.h"
#include "platform/files.h"
#include "platform/safe_file.h"
#include "volume/volume.h"
#include "wave/pc_file.h"
#include "wave/sample_conversion.h"
#include "wave/tone_block.h"
#include "wave/wave_export.h"
#include "wave/wave_import.h"
#include "wave/wave_reader.h"

namespace {
std::atomic<size_t> heapBytes{0};
}

void* operator new(size_t size) {
  heapBytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace tonarc {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBankSamples = kSamplesPerUnit * kUnitsPerBank;     // 221184
constexpr uint64_t kBankPackedBytes = uint64_t{kBankSamples} * 3 / 2;  // 331776

class NoProgress : public ImportProgress {
 public:
  void readingFile(std::string_view) override {}
};

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  if (saveFile(path, bytes) != std::nullopt) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
void putTag(std::vector<uint8_t>& v, const char* four) { v.insert(v.end(), four, four + 4); }

// A PCM WAVE file of `frames` frames of `channels` channels at `bits`.
std::vector<uint8_t> waveFile(uint32_t frames, uint16_t channels, uint16_t bits) {
  const uint16_t frameBytes = static_cast<uint16_t>(channels * bits / 8);
  const uint32_t data = frames * frameBytes;
  std::vector<uint8_t> v;
  putTag(v, "RIFF");
  put32(v, 36 + data);
  putTag(v, "WAVE");
  putTag(v, "fmt ");
  put32(v, 16);
  put16(v, 1);
  put16(v, channels);
  put32(v, 30000);
  put32(v, 30000u * frameBytes);
  put16(v, frameBytes);
  put16(v, bits);
  putTag(v, "data");
  put32(v, data);
  for (uint32_t i = 0; i < data; ++i) v.push_back(static_cast<uint8_t>(i * 2654435761u >> 24));
  return v;
}

// A disk image with bank A full of noise, on a drive of its own, in a
// temporary directory that goes when the benchmark ends.
class Bench {
 public:
  Bench() {
    std::string pattern = (fs::temp_directory_path() / "tonarc-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    std::vector<uint8_t> disk(kDiskBytes);
    for (size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<uint8_t>(i * 40503u >> 7);
    writeFile(image(), disk);
    auto opened = ImageFile::open(image());
    if (auto* reason = std::get_if<std::string>(&opened)) throw std::runtime_error(*reason);
    auto file = std::make_unique<ImageFile>(std::move(std::get<ImageFile>(opened)));
    file_ = file.get();
    io_ = std::make_unique<Volume>(std::move(file), prompts_);
  }
  ~Bench() {
    io_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path image() const { return dir_ / "bank.sdk"; }
  fs::path file(const std::string& name) const { return dir_ / name; }
  Volume& io() { return *io_; }
  ImageFile& imageFile() { return *file_; }
  PackedBlock ioBuffer() { return ioBuffer_; }
  PcmBlock workBuffer() { return workBuffer_; }

 private:
  fs::path dir_;
  tonarc::NoPrompts prompts_;
  ImageFile* file_ = nullptr;
  std::unique_ptr<Volume> io_;
  std::array<uint8_t, kBlockBytes> ioBuffer_{};
  std::array<uint8_t, kPcmBlockBytes> workBuffer_{};
};

void reportHeap(benchmark::State& state, size_t before) {
  state.counters["heap_bytes"] = benchmark::Counter(static_cast<double>(heapBytes.load() - before),
                                                    benchmark::Counter::kAvgIterations);
}

// Bank A, all 18 units, to a WAVE file: "All" of a tone that fills the bank.
void BM_ExportFullBank(benchmark::State& state) {
  Bench bench;
  ExportPlan plan;
  plan.count = kBankSamples;
  plan.loopEnd = kBankSamples;
  const fs::path out = bench.file("out.wav");
  size_t before = heapBytes.load();
  for (auto _ : state) {
    auto created = SafeFile::create(out);
    SafeFile& file = std::get<SafeFile>(created);
    if (exportTone(bench.io(), plan, file, bench.ioBuffer(), bench.workBuffer()) !=
            ExportOutcome::Written ||
        file.commit() != std::nullopt) {
      state.SkipWithError("export failed");
      break;
    }
  }
  reportHeap(state, before);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(out)));
}
BENCHMARK(BM_ExportFullBank)->Unit(benchmark::kMillisecond);

// A WAVE file that fills bank A to its last slot, into the image. Arguments:
// channels and bits; 16-bit mono converts in place, 24-bit stereo through
// the packed buffer.
void BM_ImportFullBank(benchmark::State& state) {
  Bench bench;
  const auto channels = static_cast<uint16_t>(state.range(0));
  const auto bits = static_cast<uint16_t>(state.range(1));
  const fs::path in = bench.file("in.wav");
  writeFile(in, waveFile(kBankSamples - 1, channels, bits));
  PcFile probe = *PcFile::openForReading(in);
  StreamedTone tone{in, "in.wav", std::get<WaveInfo>(readWaveInfo(probe)), kBankSamples - 1, {}};
  NoProgress progress;
  size_t before = heapBytes.load();
  for (auto _ : state) {
    if (writeImportStream(bench.io(), std::span(&tone, 1), 0, 0, kUnitsPerBank, bench.ioBuffer(),
                          bench.workBuffer(), progress) != StreamResult::Written) {
      state.SkipWithError("import failed");
      break;
    }
  }
  reportHeap(state, before);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(in)));
}
BENCHMARK(BM_ImportFullBank)->Args({1, 16})->Args({2, 24})->Unit(benchmark::kMillisecond);

// The plain copies: the bank's packed bytes read from the image and its WAVE
// file's bytes appended to a PC file, or the WAVE file's bytes read and the
// bank's bytes written into the image, in blocks, with nothing converted.
void BM_PlainCopyImageToPc(benchmark::State& state) {
  Bench bench;
  const uint64_t waveBytes = 44 + 2 * uint64_t{kBankSamples} + 115;
  const fs::path out = bench.file("copy.wav");
  std::array<uint8_t, kPcmBlockBytes> buffer{};
  for (auto _ : state) {
    auto created = SafeFile::create(out);
    SafeFile& file = std::get<SafeFile>(created);
    for (uint64_t at = 0; at < kBankPackedBytes; at += kBlockBytes) {
      bench.imageFile().readAt(sectors::kBankA * uint64_t{kSectorBytes} + at,
                               std::span(buffer).first(kBlockBytes));
    }
    for (uint64_t at = 0; at < waveBytes; at += buffer.size()) {
      file.write(std::span(buffer).first(std::min<uint64_t>(buffer.size(), waveBytes - at)));
    }
    if (file.commit() != std::nullopt) {
      state.SkipWithError("copy failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * waveBytes));
}
BENCHMARK(BM_PlainCopyImageToPc)->Unit(benchmark::kMillisecond);

void BM_PlainCopyPcToImage(benchmark::State& state) {
  Bench bench;
  const auto channels = static_cast<uint16_t>(state.range(0));
  const auto bits = static_cast<uint16_t>(state.range(1));
  const fs::path in = bench.file("in.wav");
  writeFile(in, waveFile(kBankSamples - 1, channels, bits));
  PcFile file = *PcFile::openForReading(in);
  const uint64_t waveBytes = file.size();
  std::array<uint8_t, kPcmBlockBytes> buffer{};
  for (auto _ : state) {
    for (uint64_t at = 0; at < waveBytes; at += buffer.size()) file.readAt(at, buffer);
    for (uint64_t at = 0; at < kBankPackedBytes; at += kBlockBytes) {
      bench.imageFile().writeAt(sectors::kBankA * uint64_t{kSectorBytes} + at,
                                std::span(buffer).first(kBlockBytes));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * waveBytes));
}
BENCHMARK(BM_PlainCopyPcToImage)->Args({1, 16})->Args({2, 24})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tonarc

BENCHMARK_MAIN();
