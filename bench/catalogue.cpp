// tonarc catalogue over a folder of 1,000 images beside reading the same
// files whole, as cat would; and the memory the program (a process of its
// own, its output to /dev/null) holds at most over 10,000 images with
// --json, with --json-lines and with the table, beside 1,000. The catalogue reads a disk's header, memo and
// tone area (11 of its 1440 sectors), never the samples; bytes_read counts
// what each read per iteration. The ratio line at the end is cat's time over
// the catalogue's, and the bytes cat read over the catalogue's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_process.h"
#include "cli/cli.h"
#include "volume/blank_disk.h"
#include "volume/open_volume.h"
#include "volume/tone_record.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;

constexpr int kImages = 1000;
constexpr int kBigImages = 10000;

// A source that counts the bytes read through it.
class CountedBlocks final : public BlockSource {
 public:
  CountedBlocks(std::unique_ptr<BlockSource> inner, uint64_t& bytes)
      : inner_(std::move(inner)), bytes_(bytes) {}
  Medium medium() const override { return inner_->medium(); }
  std::string name() const override { return inner_->name(); }
  BlockStatus read(int first, int count, std::span<uint8_t> out) override {
    bytes_ += static_cast<uint64_t>(count) * kSectorBytes;
    return inner_->read(first, count, out);
  }
  BlockStatus write(int first, int count, std::span<const uint8_t> in) override {
    return inner_->write(first, count, in);
  }
  BlockStatus flush() override { return inner_->flush(); }

 private:
  std::unique_ptr<BlockSource> inner_;
  uint64_t& bytes_;
};

// A blank W-30 disk with four tones and samples that differ from image to image.
std::vector<uint8_t> libraryImage(int n) {
  std::vector<uint8_t> bytes(kDiskBytes);
  for (int s = 0; s < kBlankDiskSectors; ++s) {
    fillBlankDiskSector(s, std::span<uint8_t, kSectorBytes>(bytes.data() + s * kSectorBytes,
                                                            kSectorBytes));
  }
  uint8_t* area = bytes.data() + sectors::kToneParameterArea * kSectorBytes;
  uint8_t* directory = bytes.data() + sectors::kToneDirectory * kSectorBytes;
  for (int slot = 0; slot < 4; ++slot) {
    uint8_t* block = area + slot * kToneBlockBytes;
    const std::string name = "TONE" + std::to_string(1000 + (n * 4 + slot) % 9000);
    std::memcpy(block, name.data(), 8);
    block[tone::kBank] = 0;
    block[tone::kFirstUnit] = static_cast<uint8_t>(slot * 4);
    block[tone::kUnitCount] = 4;
    block[tone::kMainTone] = static_cast<uint8_t>(slot);
    block[tone::kSubtone] = 0;
    std::memcpy(directory + slot * kDirectoryEntryBytes, block, kDirectoryEntryBytes);
  }
  uint32_t x = 2654435761u * static_cast<uint32_t>(n + 1);
  for (size_t i = size_t{sectors::kBankA} * kSectorBytes; i < bytes.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<uint8_t>(x);
  }
  return bytes;
}

struct Library {
  fs::path dir;
  std::vector<fs::path> files;
  Library() {
    std::string pattern = (fs::temp_directory_path() / "tonarc-catalogue-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    for (int n = 0; n < kImages; ++n) {
      fs::path folder = dir / ("shelf" + std::to_string(n / 100));
      fs::create_directories(folder);
      fs::path file = folder / ("disk" + std::to_string(n) + (n % 3 == 0 ? ".img" : ".sdk"));
      std::vector<uint8_t> bytes = libraryImage(n);
      int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write " + file.string());
      }
      ::close(fd);
      files.push_back(file);
    }
  }
  ~Library() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Library& library() {
  static Library lib;
  return lib;
}

struct Figures {
  double seconds = 0;
  uint64_t bytes = 0;
};
Figures& catalogueFigures() {
  static Figures f;
  return f;
}
Figures& catFigures() {
  static Figures f;
  return f;
}

void BM_Catalogue(benchmark::State& state) {
  Library& lib = library();
  uint64_t bytes = 0;
  std::ostringstream out;
  std::ostringstream err;
  cli::Environment env;
  env.out = &out;
  env.err = &err;
  env.openSource = [&bytes](const fs::path& path, Access access, LockWait)
      -> std::variant<std::unique_ptr<BlockSource>, OpenError> {
    auto opened = openBlockSource(path, systemFileOps(), access);
    if (auto* source = std::get_if<std::unique_ptr<BlockSource>>(&opened)) {
      return std::unique_ptr<BlockSource>(std::make_unique<CountedBlocks>(std::move(*source), bytes));
    }
    return opened;
  };
  const std::vector<std::string> args = {"catalogue", lib.dir.string(), "--json"};
  auto started = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    out.str("");
    auto result = cli::runCommandLine(args, env);
    if (!std::holds_alternative<int>(result) || std::get<int>(result) != 0) {
      state.SkipWithError(("catalogue failed: " + err.str()).c_str());
      break;
    }
    ++runs;
  }
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
  if (runs == 0) return;
  catalogueFigures() = {spent.count() / static_cast<double>(runs), bytes / runs};
  state.counters["bytes_read"] = static_cast<double>(bytes / runs);
  state.counters["images"] = kImages;
}

void BM_CatWhole(benchmark::State& state) {
  Library& lib = library();
  std::array<uint8_t, 128 * 1024> buffer{};
  uint64_t bytes = 0;
  auto started = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    for (const fs::path& file : lib.files) {
      int fd = ::open(file.c_str(), O_RDONLY);
      if (fd < 0) throw std::runtime_error("cannot open " + file.string());
      ssize_t n;
      while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) bytes += static_cast<uint64_t>(n);
      ::close(fd);
    }
    benchmark::DoNotOptimize(buffer.data());
    ++runs;
  }
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
  if (runs == 0) return;
  catFigures() = {spent.count() / static_cast<double>(runs), bytes / runs};
  state.counters["bytes_read"] = static_cast<double>(bytes / runs);
  state.counters["images"] = kImages;
}

// 10,000 images as hard links to the 1,000 of the library: the catalogue
// reads each name as a file of its own, and the disk holds 1,000.
struct BigLibrary {
  fs::path dir;
  BigLibrary() {
    Library& lib = library();
    dir = lib.dir.string() + "-big";
    for (int n = 0; n < kBigImages; ++n) {
      fs::path folder = dir / ("shelf" + std::to_string(n / 1000));
      fs::create_directories(folder);
      const fs::path& original = lib.files[static_cast<size_t>(n % kImages)];
      fs::create_hard_link(original,
                           folder / ("copy" + std::to_string(n) + original.extension().string()));
    }
  }
  ~BigLibrary() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

BigLibrary& bigLibrary() {
  static BigLibrary lib;
  return lib;
}

struct Resident {
  long json1000 = 0, json10000 = 0, lines10000 = 0, table10000 = 0;
};
Resident& resident() {
  static Resident r;
  return r;
}

// The most a run held, in KiB; 0 when it failed.
long residentKiB(const std::vector<std::string>& args, benchmark::State& state) {
  auto run = bench::runProcess(args);
  if (!run) {
    state.SkipWithError("tonarc catalogue failed");
    return 0;
  }
  return run->maxResidentKiB;
}

void BM_CatalogueResident(benchmark::State& state) {
  const std::string small = library().dir.string(), big = bigLibrary().dir.string();
  Resident r;
  for (auto _ : state) {
    r.json1000 = residentKiB({TONARC_BINARY, "catalogue", small, "--json"}, state);
    r.json10000 = residentKiB({TONARC_BINARY, "catalogue", big, "--json"}, state);
    r.lines10000 = residentKiB({TONARC_BINARY, "catalogue", big, "--json-lines"}, state);
    r.table10000 = residentKiB({TONARC_BINARY, "catalogue", big}, state);
  }
  resident() = r;
  state.counters["json_1000_MB"] = r.json1000 / 1024.0;
  state.counters["json_10000_MB"] = r.json10000 / 1024.0;
  state.counters["table_10000_MB"] = r.table10000 / 1024.0;
}

BENCHMARK(BM_Catalogue)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CatWhole)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CatalogueResident)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tonarc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& catalogue = tonarc::catalogueFigures();
  const auto& cat = tonarc::catFigures();
  if (catalogue.seconds > 0 && cat.seconds > 0 && catalogue.bytes > 0) {
    std::printf("cat / catalogue over %d images: time %.1fx, bytes %.1fx (%llu vs %llu bytes)\n",
                tonarc::kImages, cat.seconds / catalogue.seconds,
                static_cast<double>(cat.bytes) / static_cast<double>(catalogue.bytes),
                static_cast<unsigned long long>(cat.bytes),
                static_cast<unsigned long long>(catalogue.bytes));
  }
  const auto& r = tonarc::resident();
  if (r.json10000 > 0) {
    std::printf("catalogue --json, most memory held: %.1f MB at 1,000 images, %.1f MB at 10,000 "
                "(goal: at most 20 MB)%s\n",
                r.json1000 / 1024.0, r.json10000 / 1024.0, r.json10000 > 20 * 1024 ? "  OVER" : "");
    std::printf("at 10,000 images: --json-lines %.1f MB, the table %.1f MB\n", r.lines10000 / 1024.0,
                r.table10000 / 1024.0);
  }
  return 0;
}
