#pragma once
// The system calls through which image files are read and changed and new
// files written, behind one small interface, so that tests can fail or "crash" at the n-th of them and the
// code under test never knows.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace tonarc {

class FileOps {
 public:
  virtual ~FileOps() = default;

  // Whole transfers over pread and pwrite: the one place where short counts
  // are carried on. A read stops early only at the end of the file; it gives
  // the bytes read and 0, or the errno of the call that failed. A write puts
  // all of the bytes there: 0, or the errno (ENOSPC where the file takes no
  // more). An offset and length past what a file offset can hold is EFBIG.
  struct Transfer {
    size_t bytes = 0;
    int error = 0;
  };
  Transfer readFully(int fd, std::span<uint8_t> out, uint64_t offset);
  int writeFully(int fd, std::span<const uint8_t> in, uint64_t offset);

  // As the system calls of the same names: -1 and errno on failure.
  virtual ssize_t pread(int fd, void* data, size_t bytes, off_t offset) = 0;
  virtual ssize_t pwrite(int fd, const void* data, size_t bytes, off_t offset) = 0;
  virtual int fdatasync(int fd) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int unlink(const std::filesystem::path& path) = 0;
  // Creates a new file for writing; a descriptor or -1. A name that is taken,
  // by a file or by a symbolic link to anything or nothing, is EEXIST: what
  // is there is never followed, emptied or written.
  virtual int create(const std::filesystem::path& path) = 0;
  // Puts a directory's entries (a created or removed name) on the medium.
  virtual int syncDirectory(const std::filesystem::path& dir) = 0;
  // Gives a file another name, replacing whatever had it.
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Gives a file one more name (a hard link), which must be free.
  virtual int link(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};

// The real system calls, retried on EINTR.
FileOps& systemFileOps();

// The real calls, but the process is killed with SIGKILL right after the
// n-th call that changes a file (reads do not count) (1 for the first): the way the tests of the
// real program cut it off in the middle of a write. From the environment
// variable TONARC_KILL_AFTER_WRITES, which nothing but those tests sets; null
// when it is not set.
std::unique_ptr<FileOps> killingFileOpsFromEnvironment();

}  // namespace tonarc
