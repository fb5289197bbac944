#pragma once
// PC files that one command reads or writes and closes again: WAVE files,
// tone files, the dump. Move-only; the destructor closes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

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
  // A new or emptied file, for writing; on failure the OS's reason.
  static std::variant<PcFile, std::string> create(const std::filesystem::path& path);

  uint64_t size() const override;
  size_t readAt(uint64_t offset, std::span<uint8_t> buffer) override;
  // Appends all of bytes. Once a write failed, every later one fails too.
  bool write(std::span<const uint8_t> bytes);
  // False when a write or the close itself failed.
  bool close();
  bool failed() const { return failed_; }

 private:
  explicit PcFile(int fd) : fd_(fd) {}
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace tonarc
