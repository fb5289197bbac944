#pragma once
// PC files that one command reads and closes again: WAVE files and tone
// files. Move-only; the destructor closes. Files are made through SafeFile
// (media/safe_file.h), never here.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace tonarc {

// Bytes at any offset of something: a file, or memory for tests and fuzzing.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Reads up to buffer.size() bytes from offset; fewer at the end; 0 past it.
  virtual size_t readAt(uint64_t offset, std::span<uint8_t> buffer) = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  size_t readAt(uint64_t offset, std::span<uint8_t> buffer) override;

 private:
  std::span<const uint8_t> bytes_;
};

class PcFile : public ByteSource {
 public:
  PcFile(PcFile&& other) noexcept;
  PcFile& operator=(PcFile&& other) noexcept;
  PcFile(const PcFile&) = delete;
  PcFile& operator=(const PcFile&) = delete;
  ~PcFile() override;

  // An existing file, for reading.
  static std::optional<PcFile> openForReading(const std::filesystem::path& path);

  uint64_t size() const override;
  size_t readAt(uint64_t offset, std::span<uint8_t> buffer) override;
  void close();

 private:
  explicit PcFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tonarc
