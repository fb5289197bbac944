#pragma once
// The files the benchmarks work on, made with plain system calls so that the
// program's own file code is measured only where a benchmark means it: a
// temporary directory, whole files, PCM WAVE files and blank W-30 disks.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/files.h"
#include "volume/blank_disk.h"
#include "volume/disk_layout.h"
#include "volume/volume.h"

namespace tonarc::bench {

// A directory of its own below the system's temporary one, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tonarc-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline int openOrThrow(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  return fd;
}

inline void writeWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  int fd = openOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC);
  const bool whole =
      ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  if (!whole) throw std::runtime_error("cannot write " + path.string());
}

// writeWhole, then on the disk before it returns: for a file that is to
// stand for one that has long been there. A file left unflushed is written
// out by the next journal commit of the file system, whoever makes it: a
// program timed after the write would pay for its reference's file too.
inline void writeWholeOnDisk(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  writeWhole(path, bytes);
  int fd = openOrThrow(path, O_RDONLY);
  const bool flushed = ::fdatasync(fd) == 0;
  ::close(fd);
  if (!flushed) throw std::runtime_error("cannot flush " + path.string());
}

namespace detail {
inline void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
inline void putTag(std::vector<uint8_t>& v, const char* four) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(four[i]));
}
}  // namespace detail

// A 30 kHz PCM WAVE file of `frames` frames of `channels` channels at
// `bits`, its samples noise.
inline std::vector<uint8_t> waveFile(uint32_t frames, uint16_t channels, uint16_t bits) {
  using namespace detail;
  const auto frameBytes = static_cast<uint16_t>(channels * bits / 8);
  const uint32_t data = frames * frameBytes;
  std::vector<uint8_t> v;
  v.reserve(44 + data);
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

// The bytes of a disk as F leaves it (the blank catalogue), with noise in
// its banks.
inline std::vector<uint8_t> blankDisk() {
  std::vector<uint8_t> bytes(kDiskBytes);
  for (int s = 0; s < kBlankDiskSectors; ++s) {
    fillBlankDiskSector(
        s, std::span<uint8_t, kSectorBytes>(bytes.data() + s * kSectorBytes, kSectorBytes));
  }
  for (size_t i = size_t{sectors::kBankA} * kSectorBytes; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(i * 40503u >> 7);
  }
  return bytes;
}

// An image file of a Sound & Song disk as a volume, identified and with its
// tone areas read, the image changed through ops.
inline std::unique_ptr<Volume> openSoundDisk(const std::filesystem::path& image, FileOps& ops,
                                             SectorPrompts& prompts) {
  auto opened = ImageFile::open(image, ops);
  if (auto* reason = std::get_if<std::string>(&opened)) throw std::runtime_error(*reason);
  auto volume = std::make_unique<Volume>(
      std::make_unique<ImageFile>(std::move(std::get<ImageFile>(opened))), prompts);
  if (!volume->identify().done() || !volume->holdsSoundDisk() || !volume->readToneAreas().done()) {
    throw std::runtime_error(image.string() + " is no Sound & Song disk");
  }
  return volume;
}

}  // namespace tonarc::bench
