/* The least a listing of a W-30 disk image costs: a C program linked to the
   C library alone that opens the image, reads its header, memo, tone area
   and tone directory (the catalogue sectors tonarc list reads) and prints a
   line per used tone. With --version it prints a version and stops. The
   start-up benchmark runs it beside tonarc. */

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum {
  kSectorBytes = 512,
  kMemo = 134,
  kToneParameterArea = 135,
  kToneDirectory = 143,
  kToneSlots = 32,
  kToneBlockBytes = 128,
  kBank = 13, /* 0 = A, 1 = B, 2 = a free slot */
  kFirstUnit = 14,
  kUnitCount = 15
};

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    puts("list_image 1");
    return 0;
  }
  if (argc != 3 || strcmp(argv[1], "list") != 0) {
    fputs("usage: list_image list IMAGE | --version\n", stderr);
    return 2;
  }
  int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[2]);
    return 1;
  }
  static unsigned char header[kSectorBytes];
  static unsigned char catalogue[10 * kSectorBytes]; /* memo, tone area, directory */
  if (pread(fd, header, sizeof header, 0) != (ssize_t)sizeof header ||
      pread(fd, catalogue, sizeof catalogue, (off_t)kMemo * kSectorBytes) !=
          (ssize_t)sizeof catalogue) {
    fprintf(stderr, "%s: cannot be read\n", argv[2]);
    close(fd);
    return 1;
  }
  close(fd);
  printf("%s\nmemo: %.32s\n", argv[2], (const char*)catalogue);
  const unsigned char* area = catalogue + kSectorBytes;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const unsigned char* block = area + slot * kToneBlockBytes;
    if (block[kBank] > 1) continue;
    printf("%2d  %.8s  bank %c  unit %u  units %u\n", slot + 1, (const char*)block,
           block[kBank] ? 'B' : 'A', block[kFirstUnit], block[kUnitCount]);
  }
  return 0;
}
