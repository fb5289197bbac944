#pragma once
// An output file written whole or not at all: the bytes go to a hidden
// temporary file in the target's folder, which takes the target's name only
// once all of them are on storage. Until then, and when anything fails, the
// target stays as it was and the temporary file is removed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace tonarc::cli {

enum class Overwrite : uint8_t { Refuse, Replace };

class SafeFile {
 public:
  SafeFile(SafeFile&& other) noexcept;
  SafeFile& operator=(SafeFile&&) = delete;
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;
  ~SafeFile();

  // A new temporary file beside target. Refuse: an existing target is an
  // error, said as "already exists (--force replaces it)".
  static std::variant<SafeFile, std::string> create(const std::filesystem::path& target,
                                                    Overwrite overwrite);

  const std::filesystem::path& temporaryPath() const { return temporary_; }
  // Appends; false once any write failed.
  bool write(std::span<const uint8_t> bytes);
  // Syncs, closes and renames: nullopt when the target now holds the bytes,
  // else why not (and the target is as it was).
  std::optional<std::string> commit();

 private:
  SafeFile(int fd, std::filesystem::path temporary, std::filesystem::path target,
           Overwrite overwrite)
      : fd_(fd),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        overwrite_(overwrite) {}
  void discard();

  int fd_ = -1;
  std::filesystem::path temporary_;
  std::filesystem::path target_;
  Overwrite overwrite_;
  int error_ = 0;  // errno of the first write that failed
};

// The whole of bytes as the file at target, through a SafeFile.
std::optional<std::string> writeFileSafely(const std::filesystem::path& target,
                                           std::span<const uint8_t> bytes, Overwrite overwrite);

}  // namespace tonarc::cli

namespace tonarc::cli {

// Why target may not be replaced by a new file: it is a directory, it exists
// and force is not given, or another program holds it open (the lock every
// opener of an image takes). nullopt when it may.
std::optional<std::string> checkReplaceable(const std::filesystem::path& target, bool force);

}  // namespace tonarc::cli
