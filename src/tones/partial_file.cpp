#include "tones/partial_file.h"

#include <cerrno>
#include <system_error>

namespace tonarc {

std::variant<PartialFile, FileProblem> PartialFile::create(const std::filesystem::path& path) {
  std::filesystem::path partial = path.parent_path() / ("." + path.filename().string() + ".part");
  errno = 0;
  auto created = PcFile::create(partial);
  if (auto* file = std::get_if<PcFile>(&created)) {
    return PartialFile(path, std::move(partial), std::move(*file));
  }
  return FileProblem{path, FileProblem::Step::Create, errno};
}

PartialFile::~PartialFile() {
  if (file_) discard();
}

std::optional<FileProblem> PartialFile::commit() {
  errno = 0;
  bool closed = file_->close();
  int closeError = errno;
  file_.reset();
  std::error_code ignored;
  if (!closed) {
    std::filesystem::remove(partial_, ignored);
    return FileProblem{path_, FileProblem::Step::Write, closeError};
  }
  std::error_code renamed;
  std::filesystem::rename(partial_, path_, renamed);
  if (renamed) {
    std::filesystem::remove(partial_, ignored);
    return FileProblem{path_, FileProblem::Step::Rename, renamed.value()};
  }
  return std::nullopt;
}

void PartialFile::discard() {
  if (file_) file_->close();
  file_.reset();
  std::error_code ignored;
  std::filesystem::remove(partial_, ignored);
}

}  // namespace tonarc
