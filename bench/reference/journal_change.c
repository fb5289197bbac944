/* The least a rollback journal costs for one change of a file: the old
   bytes of the run to a new journal beside it, flushed, and its name
   flushed; the new bytes into the file, flushed; the journal removed and
   the folder flushed. Linked to the C library alone. The import benchmark
   runs it beside tonarc import for the run a full-bank import changes.

   usage: journal_change FILE OFFSET LENGTH */

#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int fail(const char* what) {
  perror(what);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: journal_change FILE OFFSET LENGTH\n", stderr);
    return 2;
  }
  const char* path = argv[1];
  const off_t offset = (off_t)strtoll(argv[2], NULL, 10);
  const size_t length = (size_t)strtoull(argv[3], NULL, 10);
  char journal[4096];
  char folderName[4096];
  snprintf(journal, sizeof journal, "%s-journal", path);
  snprintf(folderName, sizeof folderName, "%s", path);
  const char* folder = dirname(folderName);

  unsigned char* old = malloc(length);
  unsigned char* fresh = malloc(length);
  if (!old || !fresh) return fail("malloc");
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return fail(path);
  if (pread(fd, old, length, offset) != (ssize_t)length) return fail("pread");
  for (size_t i = 0; i < length; ++i) fresh[i] = (unsigned char)(old[i] ^ 0x5A);

  int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail(folder);
  int j = open(journal, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (j < 0) return fail(journal);
  if (write(j, old, length) != (ssize_t)length || fdatasync(j) != 0) return fail("journal");
  close(j);
  if (fsync(dir) != 0) return fail("folder");

  if (pwrite(fd, fresh, length, offset) != (ssize_t)length || fdatasync(fd) != 0) {
    return fail("write");
  }
  if (unlink(journal) != 0 || fsync(dir) != 0) return fail("unlink");
  close(dir);
  close(fd);
  free(old);
  free(fresh);
  return 0;
}
