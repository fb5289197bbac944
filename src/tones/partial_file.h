#pragma once
// A PC file that grows under a hidden name beside its own and takes its name
// only when it is complete, so that a file given up or cut short never
// replaces an earlier one of that name.

#include <filesystem>
#include <optional>
#include <variant>

#include "tones/file_problem.h"
#include "wave/pc_file.h"

namespace tonarc {

class PartialFile {
 public:
  // ".NAME.part" beside `path`, created empty.
  static std::variant<PartialFile, FileProblem> create(const std::filesystem::path& path);

  PartialFile(PartialFile&& other) noexcept
      : path_(std::move(other.path_)),
        partial_(std::move(other.partial_)),
        file_(std::move(other.file_)) {
    other.file_.reset();
  }
  PartialFile& operator=(PartialFile&&) = delete;
  ~PartialFile();

  PcFile& file() { return *file_; }
  // Closes the file and renames it over its name. On failure the partial
  // file is gone and the earlier file, if any, stays.
  std::optional<FileProblem> commit();
  // Closes and removes the partial file.
  void discard();

 private:
  PartialFile(std::filesystem::path path, std::filesystem::path partial, PcFile file)
      : path_(std::move(path)), partial_(std::move(partial)), file_(std::move(file)) {}
  std::filesystem::path path_;
  std::filesystem::path partial_;
  std::optional<PcFile> file_;
};

}  // namespace tonarc
