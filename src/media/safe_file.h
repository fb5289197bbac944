#pragma once
// The one way this program creates a file on the PC. The bytes go to a
// hidden temporary file in the target's directory; commit() puts them on
// storage and only then gives them the target's name, so a file of that name
// is replaced whole or not at all: a write that fails, a command given up, a
// crash or a power cut leaves the older file as it was. Move-only; a file
// dropped before commit() takes its temporary file with it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "media/file_ops.h"

namespace tonarc {

// Who puts a committed file's new name on storage: commit() itself, or the
// caller, that names several files in one folder and then flushes the folder
// once (FileOps::syncDirectory). Until then a power cut may leave the old
// file at the name; a kill never does. Staged: the file is committed into a
// staging folder, whose publish() puts both its bytes and its final name on
// storage; commit() flushes neither, so that one flush covers every file.
enum class FolderSync : uint8_t { Now, ByCaller, Staged };

class SafeFile {
 public:
  SafeFile(SafeFile&& other) noexcept;
  SafeFile& operator=(SafeFile&& other) noexcept;
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;
  ~SafeFile();

  // An empty temporary file beside target. When target is a symbolic link,
  // the file it points to is the one replaced, and the link stays. On
  // failure the OS's reason ("No such file or directory").
  // ops are the calls that write, flush and rename it (tests put a faulty set here).
  static std::variant<SafeFile, std::string> create(const std::filesystem::path& target,
                                                    FileOps& ops = systemFileOps());

  // Appends all of bytes. Once a write failed, every later one fails too,
  // and commit() gives the reason.
  bool write(std::span<const uint8_t> bytes);
  // Starts putting what was written since the last call on storage, and
  // does not wait: a long file written so as it grows leaves commit() little
  // to wait for. Only a hint; commit() still flushes.
  void startWriteback();
  bool failed() const { return !error_.empty(); }
  // Why the first failed write failed; empty while none has.
  const std::string& error() const { return error_; }

  // Flushes the file to storage, renames it over target and flushes the
  // directory (unless the caller does). nullopt when target now holds what was written; otherwise the
  // reason, target is as it was and the temporary file is gone. Either way
  // the object is spent: later writes and commits fail.
  std::optional<std::string> commit(FolderSync folder = FolderSync::Now);
  // Removes the temporary file now; target stays as it was.
  void abandon();

  // The name the file takes on commit (a link's target resolved).
  const std::filesystem::path& target() const { return target_; }
  // The hidden name it has until then; empty once spent.
  const std::filesystem::path& temporaryPath() const { return temporary_; }

 private:
  SafeFile(int fd, std::filesystem::path temporary, std::filesystem::path target, FileOps& ops)
      : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)), ops_(&ops) {}
  int fd_ = -1;
  uint64_t written_ = 0;
  uint64_t writebackFrom_ = 0;
  std::filesystem::path temporary_;
  std::filesystem::path target_;
  FileOps* ops_ = &systemFileOps();
  std::string error_;
};

// A whole file of bytes through a SafeFile: nullopt when target holds them,
// otherwise the OS's reason and target as it was.
std::optional<std::string> saveFile(const std::filesystem::path& target,
                                    std::span<const uint8_t> bytes, FileOps& ops = systemFileOps(),
                                    FolderSync folder = FolderSync::Now);

}  // namespace tonarc
