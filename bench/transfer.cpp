// Image transfer between an image file and the floppy, both ways, and F of
// a floppy, beside dd doing the same a cylinder at a time (bs=9216, one fsync
// at the end; for F, the 145 sectors it writes). A regular file stands in for
// the drive, or a block device when TONARC_BENCH_DEVICE names one (a loop
// device, say): the program opens it as it would /dev/fd0. The ratio counter
// is the program's time over dd's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/diskette.h"
#include "media/diskette_blocks.h"
#include "media/files.h"
#include "volume/format_volume.h"
#include "volume/image_transfer.h"
#include "volume/volume.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;

class NoProgress : public TransferProgress {
 public:
  void sectorCopied(int) override {}
};

struct Place {
  fs::path dir;
  fs::path image;
  std::string drive;
  Place() {
    std::string pattern = (fs::temp_directory_path() / "tonarc-transfer-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    image = dir / "disk.sdk";
    std::vector<uint8_t> bytes(kDiskBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 40503u >> 7);
    writeWhole(image, bytes);
    const char* device = std::getenv("TONARC_BENCH_DEVICE");
    drive = device != nullptr ? device : (dir / "floppy.img").string();
    if (device == nullptr) writeWhole(drive, bytes);
  }
  ~Place() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  static void writeWhole(const fs::path& path, const std::vector<uint8_t>& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("cannot write " + path.string());
    }
    ::close(fd);
  }
};

// dd if=from of=to bs=9216 conv=fsync, in the same process. To a file, dd
// empties it first, so its blocks are allocated anew as a new image's are;
// to the drive (a device, or the file standing in for one) it writes in place.
enum class Target { Drive, File };
double ddSeconds(const std::string& from, const std::string& to, Target target,
                 int cylinders = 80) {
  auto start = std::chrono::steady_clock::now();
  int in = ::open(from.c_str(), O_RDONLY);
  int out = ::open(to.c_str(), target == Target::File ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY, 0644);
  std::vector<uint8_t> track(9216);
  for (int t = 0; t < cylinders; ++t) {  // a cylinder of two tracks at a time
    ssize_t got = ::read(in, track.data(), track.size());
    if (got != 9216) throw std::runtime_error("dd read " + from + ": " + std::to_string(got) + " t=" + std::to_string(t) + " " + std::strerror(errno));
    if (::write(out, track.data(), track.size()) != 9216) throw std::runtime_error("dd write");
  }
  ::fsync(out);
  ::close(in);
  ::close(out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration times `ours` (false: it failed), then, with the timer
// paused, `dd`, which returns its own seconds; the ratio is of the sums.
template <typename Ours, typename Dd>
void besideDd(benchmark::State& state, int64_t bytes, Ours ours, Dd dd) {
  Place place;
  NoPrompts prompts;
  double oursSeconds = 0, theirSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!ours(place, prompts)) {
      state.SkipWithError("the program's copy failed");
      return;
    }
    oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    theirSeconds += dd(place);
    state.ResumeTiming();
  }
  state.counters["ratio_to_dd"] = oursSeconds / theirSeconds;
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ImageToFloppy(benchmark::State& state) {
  besideDd(
      state, kDiskBytes,
      [](Place& place, NoPrompts& prompts) {
        auto opened = ImageFile::open(place.image);
        Volume image(std::make_unique<ImageFile>(std::move(std::get<ImageFile>(opened))), prompts);
        auto diskette = makeBlockDeviceDiskette(place.drive);
        Volume floppy(makeDisketteBlocks(*diskette, place.drive), prompts);
        NoProgress progress;
        return copyImageToFloppy(image, floppy, progress).end == CopyEnd::Complete;
      },
      [](Place& place) { return ddSeconds(place.image, place.drive, Target::Drive); });
}

void BM_FloppyToImage(benchmark::State& state) {
  besideDd(
      state, kDiskBytes,
      [](Place& place, NoPrompts& prompts) {
        auto diskette = makeBlockDeviceDiskette(place.drive);
        Volume floppy(makeDisketteBlocks(*diskette, place.drive), prompts);
        NoProgress progress;
        return copyFloppyToImage(floppy, place.dir / "copy.sdk", progress).end ==
               CopyEnd::Complete;
      },
      [](Place& place) {
        Place::writeWhole(place.dir / "dd.sdk", std::vector<uint8_t>(kDiskBytes));
        return ddSeconds(place.drive, (place.dir / "dd.sdk").string(), Target::File);
      });
}

class NoFormatProgress : public FormatProgress {
 public:
  void sectorsWritten(int, int) override {}
};

// F of the floppy: its 145 sectors, beside dd of 8 cylinders (144 sectors).
void BM_FormatFloppy(benchmark::State& state) {
  besideDd(
      state, int64_t{kFormatSectors} * kSectorBytes,
      [](Place& place, NoPrompts& prompts) {
        auto diskette = makeBlockDeviceDiskette(place.drive);
        Volume floppy(makeDisketteBlocks(*diskette, place.drive), prompts);
        NoFormatProgress progress;
        return formatVolume(floppy, progress).done();
      },
      [](Place& place) {
        return ddSeconds(place.image, place.drive, Target::Drive, kFormatSectors / 18);
      });
}

BENCHMARK(BM_ImageToFloppy)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FloppyToImage)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FormatFloppy)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tonarc

BENCHMARK_MAIN();
