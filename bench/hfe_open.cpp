// Opening a disk image and reading what a tone listing needs, the header
// (sector 0) and the catalogue (sectors 134-143), from an HFE image beside
// the same from a raw image of the same disk. Each iteration opens, locks,
// reads and closes the file; the HFE one decodes the three sides those
// sectors lie on. The ratio of the two is printed at the end (the goal is
// under 3).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/hfe_file.h"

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

void BM_RawImageCatalogue(benchmark::State& state) {
  std::vector<uint8_t> buffer(size_t(kCatalogueSectors) * kSectorBytes);
  for (auto _ : state) {
    auto opened = ImageFile::open(images().raw());
    auto* file = std::get_if<ImageFile>(&opened);
    if (file == nullptr || !file->readAt(0, std::span(buffer).first(kSectorBytes)) ||
        !file->readAt(uint64_t{kMemo} * kSectorBytes, buffer)) {
      state.SkipWithError("raw image not read");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_RawImageCatalogue)->Unit(benchmark::kMicrosecond);

void BM_HfeImageCatalogue(benchmark::State& state) {
  std::vector<uint8_t> buffer(size_t(kCatalogueSectors) * kSectorBytes);
  for (auto _ : state) {
    auto opened = HfeFile::open(images().hfe());
    auto* file = std::get_if<std::unique_ptr<HfeFile>>(&opened);
    if (file == nullptr || !(*file)->read(0, 1, std::span(buffer).first(kSectorBytes)).ok() ||
        !(*file)->read(kMemo, kCatalogueSectors, buffer).ok()) {
      state.SkipWithError("HFE image not read");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_HfeImageCatalogue)->Unit(benchmark::kMicrosecond);

// The console's report, and the time of each run kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0)
        seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace
}  // namespace tonarc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tonarc::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto raw = reporter.seconds.find("BM_RawImageCatalogue");
  auto hfe = reporter.seconds.find("BM_HfeImageCatalogue");
  if (raw != reporter.seconds.end() && hfe != reporter.seconds.end() && raw->second > 0) {
    std::printf("HFE / raw: %.2f (goal: under 3)\n", hfe->second / raw->second);
  }
  benchmark::Shutdown();
  return 0;
}
