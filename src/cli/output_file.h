#pragma once
// The files a batch command makes: never one that exists unless --force is
// given, never one that another program holds open, and always whole or not
// at all (through SafeFile).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tonarc::cli {

enum class Overwrite : uint8_t { Refuse, Replace };

// Why target may not be made: it is a directory, it exists and may not be
// replaced ("already exists (--force replaces it)"), it is no regular file,
// or another program holds it open (the lock every opener of an image
// takes). nullopt when it may.
std::optional<std::string> checkReplaceable(const std::filesystem::path& target,
                                            Overwrite overwrite);

// checkReplaceable, then the whole of bytes as the file at target.
std::optional<std::string> writeOutputFile(const std::filesystem::path& target,
                                           std::span<const uint8_t> bytes, Overwrite overwrite);

// A hidden folder beside the files a command makes, where the operations
// write them; once every one is whole they take their places together. A
// command that fails on the way leaves the folder it writes into as it was:
// the staging folder goes with everything in it.
class StagingFolder {
 public:
  // In `folder`; on failure the OS's reason.
  static std::variant<StagingFolder, std::string> create(const std::filesystem::path& folder);
  StagingFolder(StagingFolder&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  StagingFolder& operator=(StagingFolder&&) = delete;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder();

  const std::filesystem::path& path() const { return path_; }
  // Moves each file of the staging folder of these names to `targets`
  // (paired in order), replacing what is there; a target that is a symbolic
  // link keeps it, and the file it points to is replaced. The first that
  // fails stops it: its target, and why.
  std::optional<std::pair<std::filesystem::path, std::string>> publish(
      const std::vector<std::string>& names, const std::vector<std::filesystem::path>& targets);

 private:
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace tonarc::cli
