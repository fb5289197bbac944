#include "media/staging_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <system_error>
#include <utility>

namespace tonarc {

std::variant<std::filesystem::path, std::string> makeOutputFolder(
    const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(folder, ec)) {
    if (!fs::is_directory(folder, ec)) return std::string("not a folder");
    return fs::path();
  }
  fs::path madeFrom = folder;
  for (fs::path up = folder.parent_path();
       !up.empty() && up != up.root_path() && !fs::exists(fs::symlink_status(up, ec));
       up = up.parent_path()) {
    madeFrom = up;
  }
  fs::create_directories(folder, ec);
  if (ec) {
    const std::string why = ec.message();
    fs::remove_all(madeFrom, ec);
    return "cannot create the folder: " + why;
  }
  return madeFrom;
}

std::variant<StagingFolder, std::string> StagingFolder::create(
    const std::filesystem::path& folder) {
  std::string pattern = (folder / ".tonarc-staging-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::string(std::strerror(errno));
  return StagingFolder(pattern);
}

StagingFolder::~StagingFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

namespace fs = std::filesystem;

std::string reason(int error) { return std::strerror(error); }

fs::path folderOf(const fs::path& file) {
  return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// What link() says on a file system that has no hard links (FAT), or none
// more for this file: the old file is then kept as a copy.
bool noHardLinks(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == EXDEV;
}

// The bytes of `from`, with its permissions, as the new file `to`, on storage.
std::optional<std::string> copyFile(FileOps& ops, const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (in < 0) return reason(errno);
  struct stat info {};
  const int out = ::fstat(in, &info) == 0 ? ops.create(to) : -1;
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return reason(error);
  }
  (void)::fchmod(out, info.st_mode & 07777);
  std::optional<std::string> failed;
  std::vector<uint8_t> buffer(size_t{1} << 16);
  for (uint64_t at = 0; !failed;) {
    const FileOps::Transfer got = ops.readFully(in, buffer, at);
    if (got.error != 0) failed = reason(got.error);
    if (got.bytes == 0 || failed) break;
    if (int error = ops.writeFully(out, std::span(buffer).first(got.bytes), at); error != 0) {
      failed = reason(error);
    }
    at += got.bytes;
  }
  if (!failed && ops.fdatasync(out) != 0) failed = reason(errno);
  ::close(in);
  if (::close(out) != 0 && !failed) failed = reason(errno);
  return failed;
}

// The bytes of the staged files on storage, before any of them takes a name.
// Writeback of all of them is started first and each is flushed after, so
// that one journal commit covers every file rather than one commit each (a
// file already flushed costs little more). The failing file's index, and why.
std::optional<std::pair<size_t, std::string>> flushStaged(FileOps& ops,
                                                          const std::vector<fs::path>& files) {
  std::vector<int> fds;
  std::optional<std::pair<size_t, std::string>> failed;
  for (size_t k = 0; k < files.size() && !failed; ++k) {
    const int fd = ::open(files[k].c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      failed.emplace(k, reason(errno));
      break;
    }
    // Only a hint to begin: the fdatasync below is what is relied on.
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    fds.push_back(fd);
  }
  for (size_t k = 0; k < fds.size(); ++k) {
    if (!failed && ops.fdatasync(fds[k]) != 0) failed.emplace(k, reason(errno));
    ::close(fds[k]);
  }
  return failed;
}

}  // namespace

std::string PublishFailure::outcome(std::string_view folder) const {
  if (notPutBack.empty()) return "; " + std::string(folder) + " is as it was";
  std::string text = "; " + std::string(folder) + " is not as it was:";
  for (size_t k = 0; k < notPutBack.size(); ++k) {
    const Left& left = notPutBack[k];
    text += (k == 0 ? " " : ", ") + left.target.string();
    text += left.keptAs.empty() ? " is new (it could not be removed)"
                                : " is new (its old file is kept as " + left.keptAs.string() + ")";
  }
  return text;
}

std::optional<PublishFailure> StagingFolder::publish(const std::vector<std::string>& names,
                                                     const std::vector<fs::path>& targets,
                                                     FileOps& ops) {
  struct Move {
    fs::path from;  // the new file, in a staging folder beside `to`
    fs::path to;    // the target, a link's target resolved
    fs::path kept;  // a second name of the file `to` held; empty when none is kept
  };
  const size_t count = std::min(names.size(), targets.size());
  std::vector<Move> moves;
  // Beside targets that links put into other folders, perhaps on other file
  // systems: a file takes its name only by a rename within one.
  std::vector<StagingFolder> elsewhere;
  fs::path keptHere;  // inside this folder, made when the first old file is kept
  auto failed = [&](size_t k, std::string why) {
    return PublishFailure{targets[k], std::move(why), {}};
  };

  // Every new file beside its target and every old file under a second
  // name, before the first target changes.
  for (size_t k = 0; k < count; ++k) {
    Move move{path_ / names[k], targets[k], {}};
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(move.to, ec))) {
      fs::path resolved = fs::weakly_canonical(move.to, ec);
      if (!ec) move.to = std::move(resolved);
    }
    fs::path keptIn;
    const bool besideUs = fs::equivalent(folderOf(move.to), folderOf(path_), ec) && !ec;
    if (!besideUs) {
      auto made = create(folderOf(move.to));
      if (auto* why = std::get_if<std::string>(&made)) return failed(k, *why);
      elsewhere.push_back(std::move(std::get<StagingFolder>(made)));
      keptIn = elsewhere.back().path();
      const fs::path copy = keptIn / "new";
      if (auto why = copyFile(ops, move.from, copy)) return failed(k, *why);
      move.from = copy;
    }
    // The last move is never taken back: when it fails, its target is as it was.
    if (k + 1 < count && fs::exists(fs::symlink_status(move.to, ec))) {
      if (besideUs) {
        if (keptHere.empty()) {
          std::string pattern = (path_ / "kept-XXXXXX").string();
          if (::mkdtemp(pattern.data()) == nullptr) return failed(k, reason(errno));
          keptHere = pattern;
        }
        keptIn = keptHere;
      }
      move.kept = keptIn / std::to_string(k);
      if (ops.link(move.to, move.kept) != 0) {
        const int error = errno;
        if (!noHardLinks(error)) return failed(k, reason(error));
        if (auto why = copyFile(ops, move.to, move.kept)) return failed(k, *why);
      }
    }
    moves.push_back(std::move(move));
  }
  // Copies made elsewhere are flushed as they are made.
  std::vector<fs::path> staged;
  std::vector<size_t> stagedFor;
  for (size_t k = 0; k < moves.size(); ++k) {
    if (moves[k].from.parent_path() != path_) continue;
    staged.push_back(moves[k].from);
    stagedFor.push_back(k);
  }
  if (auto flushFailed = flushStaged(ops, staged)) {
    return failed(stagedFor[flushFailed->first], std::move(flushFailed->second));
  }

  for (size_t k = 0; k < moves.size(); ++k) {
    if (ops.rename(moves[k].from, moves[k].to) == 0) continue;
    PublishFailure failure = failed(k, reason(errno));
    // The names given so far taken back, the last first (two links may name
    // one file).
    bool oldFileLeft = false;
    for (size_t j = k; j-- > 0;) {
      const Move& done = moves[j];
      if (!done.kept.empty()) {
        if (ops.rename(done.kept, done.to) == 0) continue;
        failure.notPutBack.push_back({targets[j], done.kept});
        oldFileLeft = true;
      } else if (ops.unlink(done.to) != 0 && errno != ENOENT) {
        failure.notPutBack.push_back({targets[j], {}});
      }
    }
    if (oldFileLeft) {
      // The only copy of what a target held: the staging folders stay.
      path_.clear();
      for (StagingFolder& folder : elsewhere) folder.path_.clear();
    }
    return failure;
  }
  // The new names on storage, as SafeFile leaves its own: once renamed, a
  // file has its name whatever the flush says.
  ops.syncDirectory(folderOf(path_));
  for (const StagingFolder& folder : elsewhere) ops.syncDirectory(folderOf(folder.path()));
  return std::nullopt;
}

}  // namespace tonarc
