#pragma once
// Changing a file in place so that a kill, a power cut, a full disk or a
// write error at any moment leaves it with either all of its old bytes or all
// of its new ones: a rollback journal beside it ("IMAGE-journal"). The bytes
// about to change are copied to the journal, which is flushed; only then is
// the file written and flushed, and the journal removed. A journal found when
// the file is opened is rolled back first. The file keeps its inode, so open
// panels and locks stay valid.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/file_ops.h"

namespace tonarc {

// New bytes for a run of the file. Runs may lie past its end: the file grows.
// The bytes belong to the caller and must outlive the commit.
struct FileChange {
  uint64_t offset = 0;
  std::span<const uint8_t> bytes;
};

std::filesystem::path journalPathFor(const std::filesystem::path& file);

// Puts the changes into the file open as fd (for reading and writing) at
// path. Two flushes of data (journal and file) and two of the directory
// (the journal's name made and removed), however many runs change. On
// failure the file is put back as it was and the error says why, in words.
std::optional<std::string> commitChanges(FileOps& ops, int fd, const std::filesystem::path& path,
                                         std::span<const FileChange> changes);

enum class Recovery : uint8_t {
  Clean,       // no journal
  RolledBack,  // an interrupted change was undone
  Discarded,   // a journal that was never finished: the file was not yet touched
};

// Rolls back what a journal beside the file records. The error, in words,
// when the journal is there but cannot be applied (the file is then left
// alone, and so is the journal).
std::variant<Recovery, std::string> recoverFile(FileOps& ops, int fd,
                                                const std::filesystem::path& path);

// An image file as every opener takes it: for reading and writing, or
// read-only where it may not be written (readOnlyError the errno that
// refused it); a regular file; locked against every other opener, in this
// or another program, for as long as fd is open (the sharing-denied open of
// the original); and rolled back from its journal if a flush was cut off.
// The caller owns fd. On failure nothing stays open and the string says
// why, in words for the status line.
struct LockedImage {
  int fd = -1;
  int readOnlyError = 0;
  uint64_t size = 0;
};
std::variant<LockedImage, std::string> openLockedImage(const std::filesystem::path& path,
                                                       FileOps& ops);

}  // namespace tonarc
