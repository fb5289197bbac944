// Opening a disk image and reading what a tone listing needs, the header
// (sector 0) and the catalogue (sectors 134-143), from an HFE image beside
// the same from a raw image of the same disk. Each time the file is opened,
// locked, read and closed; the HFE one decodes the three sides those
// sectors lie on. BM_HfeOverRaw takes the two in turns, so that both see
// the same load on a shared machine, and gives their ratio (the goal is
// under 3).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/files.h"
#include "media/hfe_file.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;

constexpr int kMemo = 134;
constexpr int kCatalogueSectors = 10;  // memo, tone parameters, tone directory

class Images {
 public:
  Images() {
    std::string pattern = (fs::temp_directory_path() / "tonarc-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    std::vector<uint8_t> raw(geometry::kBytes);
    uint32_t x = 12345;
    for (uint8_t& b : raw) {
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 16);
    }
    raw_ = write("DISK.IMG", raw);
    hfe_ = write("DISK.HFE", std::get<std::vector<uint8_t>>(hfeFromRaw(raw)));
  }
  ~Images() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const fs::path& raw() const { return raw_; }
  const fs::path& hfe() const { return hfe_; }

 private:
  fs::path write(const char* name, const std::vector<uint8_t>& bytes) const {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  fs::path dir_;
  fs::path raw_;
  fs::path hfe_;
};

const Images& images() {
  static const Images made;
  return made;
}

bool readRaw(std::vector<uint8_t>& buffer) {
  auto opened = ImageFile::open(images().raw());
  auto* file = std::get_if<ImageFile>(&opened);
  return file != nullptr && file->readAt(0, std::span(buffer).first(kSectorBytes)) &&
         file->readAt(uint64_t{kMemo} * kSectorBytes, buffer);
}

bool readHfe(std::vector<uint8_t>& buffer) {
  auto opened = HfeFile::open(images().hfe());
  auto* file = std::get_if<std::unique_ptr<HfeFile>>(&opened);
  return file != nullptr && (*file)->read(0, 1, std::span(buffer).first(kSectorBytes)).ok() &&
         (*file)->read(kMemo, kCatalogueSectors, buffer).ok();
}

std::vector<uint8_t> catalogueBuffer() {
  return std::vector<uint8_t>(size_t(kCatalogueSectors) * kSectorBytes);
}

void BM_RawImageCatalogue(benchmark::State& state) {
  auto buffer = catalogueBuffer();
  for (auto _ : state) {
    if (!readRaw(buffer)) {
      state.SkipWithError("raw image not read");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_RawImageCatalogue)->Unit(benchmark::kMicrosecond);

void BM_HfeImageCatalogue(benchmark::State& state) {
  auto buffer = catalogueBuffer();
  for (auto _ : state) {
    if (!readHfe(buffer)) {
      state.SkipWithError("HFE image not read");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_HfeImageCatalogue)->Unit(benchmark::kMicrosecond);

// One of each an iteration; the counters are the time of each and their ratio.
void BM_HfeOverRaw(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto buffer = catalogueBuffer();
  Clock::duration raw{};
  Clock::duration hfe{};
  for (auto _ : state) {
    auto start = Clock::now();
    bool rawRead = readRaw(buffer);
    auto between = Clock::now();
    bool hfeRead = readHfe(buffer);
    auto end = Clock::now();
    if (!rawRead || !hfeRead) {
      state.SkipWithError("image not read");
      break;
    }
    raw += between - start;
    hfe += end - between;
  }
  double n = static_cast<double>(state.iterations());
  if (n == 0 || raw.count() == 0) return;
  state.counters["raw_us"] = std::chrono::duration<double, std::micro>(raw).count() / n;
  state.counters["hfe_us"] = std::chrono::duration<double, std::micro>(hfe).count() / n;
  state.counters["hfe_over_raw"] = std::chrono::duration<double>(hfe) / raw;
}
BENCHMARK(BM_HfeOverRaw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tonarc

BENCHMARK_MAIN();
