#pragma once
// Changing a file in place so that a kill, a power cut, a full disk or a
// write error at any moment leaves it with either all of its old bytes or all
// of its new ones: a rollback journal beside it ("IMAGE-journal"). The bytes
// about to change are copied to the journal, which is flushed; only then is
// the file written and flushed, and the journal removed. A journal found when
// the file is opened for writing is rolled back first. The file keeps its
// inode, so open panels and locks stay valid.
//
// A journal names its image: its device and inode, its size and a checksum
// of all of it as it was before the change. A file at the journal's name is
// put back only when the image with its old bytes back is exactly that image
// again, the journal is a regular file of this user's (or of the image's
// owner) and everything it claims lies inside the image; anything else is
// never applied, and never deleted, whatever its name. Only a writer removes
// a journal of its own kind that was cut off before it was whole (or whose
// first bytes never reached the disk): the image was not touched after it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "media/block_source.h"
#include "media/file_ops.h"

namespace tonarc {

// How a command takes an image: to look at it (others may look at the same
// time) or to change it (no one else has it meanwhile).
enum class Access : uint8_t { Read, Write };

// How long an opener waits for an image that another opener holds in a way
// that shuts it out: kNoWait refuses at once, kWaitForever never gives up.
using LockWait = std::chrono::milliseconds;
constexpr LockWait kNoWait{0};
constexpr LockWait kWaitForever = LockWait::max();

// New bytes for a run of the file. Runs may lie past its end: the file grows.
// The bytes belong to the caller and must outlive the commit.
struct FileChange {
  uint64_t offset = 0;
  std::span<const uint8_t> bytes;
};

// The largest file changed through a journal: an image of any kind is a
// few MB, and the whole of it is read for its checksum.
constexpr uint64_t kMaxJournaledFileBytes = uint64_t{16} << 20;

// The journal of the file at `file`: beside the file its path resolves to, so
// that every name of one image (a symbolic link, a relative path) finds the
// same journal.
std::filesystem::path journalPathFor(const std::filesystem::path& file);

struct CommitFailure {
  std::string message;  // in words, the outcome included
  int error = 0;        // the errno of the cause
  WriteAftermath aftermath = WriteAftermath::Unchanged;
};

// Puts the changes into the file open as fd (for reading and writing), its
// journal at `journal` (journalPathFor the file). Two flushes of data
// (journal and file) and two of the directory (the journal's name made and
// removed), however many runs change. The journal's name must be free: a
// file there, a link included, stops the commit before anything is written;
// so do runs that overlap, or that reach past kMaxJournaledFileBytes, whose
// journal could not be put back.
// `writtenFree`: runs the caller has written into the file already, without
// keeping their old bytes, as nothing the file names lies there (new samples
// in free memory). They are not flushed first: the journal leaves them out
// of its check of the image, a rollback leaves them as they are, and the
// file's one flush takes them with the changes. They must lie inside the
// file and not overlap the changes.
std::optional<CommitFailure> commitChanges(FileOps& ops, int fd, const std::filesystem::path& journal,
                                           std::span<const FileChange> changes,
                                           std::span<const FileChange> writtenFree = {});

// What lies at a file's journal name.
struct JournalFinding {
  enum class Kind : uint8_t {
    None,        // nothing
    Own,         // the file's own journal, whole: the file is to be rolled back
    Unfinished,  // a journal of this file's kind cut short before it was flushed: the file
                 // was never touched after it, and the journal may go
    Foreign,     // anything else: never applied, never removed
  };
  Kind kind = Kind::None;
  std::string what;  // for Own, Unfinished and Foreign: what was found, in words
};

// Looks at the journal of the file open as fd without changing anything:
// the journal is opened without following a link or waiting on a FIFO, and
// read only as far as a journal of this file could reach.
JournalFinding examineJournal(FileOps& ops, int fd, const std::filesystem::path& journal);

enum class Recovery : uint8_t {
  Clean,       // no journal
  RolledBack,  // an interrupted change was undone
  Discarded,   // a journal that was never finished: the file was not yet touched
};

// Rolls back the file's own journal (fd open for reading and writing) and
// removes it. The error, in words, when there is something else at its name
// or it cannot be applied: the file and the journal are then left alone.
std::variant<Recovery, std::string> recoverFile(FileOps& ops, int fd,
                                                const std::filesystem::path& journal);

// An image file as every opener takes it: for reading only, or for reading
// and writing where Access::Write is asked and the file may be written
// (else read-only, readOnlyError the errno that refused it); a regular file;
// locked (shared for reading, exclusive for writing) against every other
// opener, in this or another program, for as long as fd is open; rolled back
// from its journal if a flush was cut off. An image that needs a roll-back
// is refused for reading (a reader changes nothing), and one with something
// foreign at its journal's name, or with more than one hard link, for
// writing. An image another opener holds is tried again until `wait` has
// passed, closed in between: nothing is held while it waits, and a file
// put in its place meanwhile is the one opened. The caller owns fd. On failure nothing stays open and the string
// says why, in words for the status line.
struct LockedImage {
  int fd = -1;
  int readOnlyError = 0;
  uint64_t size = 0;
  std::filesystem::path journal;  // journalPathFor the image
  Recovery recovery = Recovery::Clean;  // what the open did with a journal it found
};
std::variant<LockedImage, std::string> openLockedImage(const std::filesystem::path& path,
                                                       FileOps& ops,
                                                       Access access = Access::Write,
                                                       LockWait wait = kNoWait);

}  // namespace tonarc
