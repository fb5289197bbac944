#pragma once
// Files made together: written into a hidden folder beside their places,
// then given their names at once, or none of them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "media/file_ops.h"

namespace tonarc {

// Makes every missing folder of the path. The highest folder made (empty
// when the folder was there), for a failed command to remove again; or why
// not ("cannot create the folder: ...", "not a folder").
std::variant<std::filesystem::path, std::string> makeOutputFolder(
    const std::filesystem::path& folder);

// Why StagingFolder::publish stopped, and what it left.
struct PublishFailure {
  std::filesystem::path target;  // the file that could not take its name
  std::string reason;            // the OS's reason
  // Targets that could not be given back what they held: a new file left
  // where there was none (`keptAs` empty), or an old file kept as `keptAs`
  // (the staging folder then stays).
  struct Left {
    std::filesystem::path target;
    std::filesystem::path keptAs;
  };
  std::vector<Left> notPutBack;

  // "; FOLDER is as it was", or what is not, for the end of a message.
  std::string outcome(std::string_view folder) const;
};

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
  // link keeps it, and the file it points to is replaced. All or nothing:
  // each file a target holds is first given a second name in a staging
  // folder, and when one move fails the moves before it are taken back, the
  // old files put back and the new ones removed. Between two moves a kill
  // leaves each target with its old file or its new one, whole. The staged
  // files need not be on storage: every one is flushed before the first
  // move, and the folder once after the last.
  std::optional<PublishFailure> publish(const std::vector<std::string>& names,
                                        const std::vector<std::filesystem::path>& targets,
                                        FileOps& ops);

 private:
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace tonarc
