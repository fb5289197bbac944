// A file at an image's journal name, from outside: the input is written there
// beside a small fixed image, which is then examined, opened for reading and
// rolled back. Whatever the file holds, a journal is applied only when the
// image with its old bytes put back is exactly the image the journal names:
// anything refused leaves the image and the journal byte for byte as they
// were, a journal dropped as unfinished leaves the image alone, a roll-back
// only cuts back and puts back, to the size and checksum its journal names,
// and nothing reads more than the journal and the image hold. Each input
// runs a second time with its journal checksum made to hold, so the fuzzer
// spends its time past it too.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "journal_image.h"
#include "media/endian.h"
#include "media/file_ops.h"
#include "media/journal.h"

namespace {

using namespace tonarc;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The header of a journal as the format lays it out.
struct JournalHead {
  std::array<uint8_t, 8> magic;
  endian::Le64 checksum;  // of every byte after this field
  endian::Le64 originalSize;
  endian::Le64 imageDevice;
  endian::Le64 imageInode;
  endian::Le64 imageChecksum;  // of the whole image before the change
  endian::Le32 runs;
  endian::Le32 bodyBytes;
};
static_assert(sizeof(JournalHead) == 56);
constexpr size_t kCheckedFrom = offsetof(JournalHead, originalSize);
constexpr std::array<uint8_t, 8> kMagic = {'T', 'O', 'N', 'J', 'R', 'N', 'L', '3'};

// The format's checksum: FNV-1a over little-endian 64-bit words with the high
// half folded back after each multiply, the tail byte by byte.
uint64_t checksum(std::span<const uint8_t> bytes) {
  uint64_t h = 14695981039346656037ull;
  size_t i = 0;
  for (; bytes.size() - i >= 8; i += 8) {
    h ^= endian::le64(bytes.data() + i);
    h *= 1099511628211ull;
    h ^= h >> 32;
  }
  for (; i < bytes.size(); ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  return h;
}

// The real calls with the bytes read counted, and without the flushes: they
// change no byte, and on a disk they would take most of the time.
class CountingOps final : public FileOps {
 public:
  uint64_t bytesRead = 0;
  ssize_t pread(int fd, void* data, size_t bytes, off_t offset) override {
    const ssize_t n = systemFileOps().pread(fd, data, bytes, offset);
    if (n > 0) bytesRead += static_cast<uint64_t>(n);
    return n;
  }
  ssize_t pwrite(int fd, const void* data, size_t bytes, off_t offset) override {
    return systemFileOps().pwrite(fd, data, bytes, offset);
  }
  int fdatasync(int) override { return 0; }
  int ftruncate(int fd, off_t length) override { return systemFileOps().ftruncate(fd, length); }
  int unlink(const fs::path& path) override { return systemFileOps().unlink(path); }
  int create(const fs::path& path) override { return systemFileOps().create(path); }
  int syncDirectory(const fs::path&) override { return 0; }
  int rename(const fs::path& from, const fs::path& to) override {
    return systemFileOps().rename(from, to);
  }
  int link(const fs::path& from, const fs::path& to) override {
    return systemFileOps().link(from, to);
  }
};

// A folder of the run's own, made at the first input and removed at exit.
struct Scratch {
  fs::path dir;
  fs::path image;
  fs::path journal;
};

const Scratch& scratch();

void removeScratch() {
  std::error_code ignored;
  fs::remove_all(scratch().dir, ignored);
}

const Scratch& scratch() {
  // Never destroyed, so that the exit handler still finds it.
  static const Scratch* const made = [] {
    std::string pattern = (fs::temp_directory_path() / "tonarc-fuzz-journal-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path image = fs::path(pattern) / "FUZZ.IMG";
    return new Scratch{pattern, image, journalPathFor(image)};
  }();
  static const bool removedAtExit = std::atexit(removeScratch) == 0;
  (void)removedAtExit;
  return *made;
}

void writeFile(const fs::path& path, std::span<const uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || systemFileOps().writeFully(fd, bytes, 0) != 0) std::abort();
  ::close(fd);
}

// The whole file, or nothing where there is none.
std::optional<Bytes> readFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) std::abort();
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) std::abort();
  Bytes bytes(static_cast<size_t>(st.st_size));
  const FileOps::Transfer t = systemFileOps().readFully(fd, bytes, 0);
  ::close(fd);
  if (t.error != 0 || t.bytes != bytes.size()) std::abort();
  return bytes;
}

void require(bool holds) {
  if (!holds) std::abort();
}

void run(std::span<const uint8_t> input) {
  using Kind = JournalFinding::Kind;
  const Scratch& s = scratch();
  static const Bytes image = fuzzing::journalTargetImage();
  writeFile(s.image, image);
  writeFile(s.journal, input);
  const Bytes journal(input.begin(), input.end());
  auto unchanged = [&] {
    require(readFile(s.image) == image);
    require(readFile(s.journal) == journal);
  };
  // Each look reads the journal and the image at most once.
  const uint64_t readBound = journal.size() + image.size();

  CountingOps ops;
  const int fd = ::open(s.image.c_str(), O_RDWR | O_CLOEXEC);
  require(fd >= 0);
  const JournalFinding found = examineJournal(ops, fd, s.journal);
  require(ops.bytesRead <= readBound);
  require(found.kind != Kind::None && !found.what.empty());
  unchanged();

  // A reader changes nothing, and is refused only where a roll-back is due.
  ops.bytesRead = 0;
  auto opened = openLockedImage(s.image, ops, Access::Read);
  require(ops.bytesRead <= readBound);
  if (auto* locked = std::get_if<LockedImage>(&opened)) {
    require(found.kind != Kind::Own && locked->size == image.size());
    ::close(locked->fd);
  } else {
    require(found.kind == Kind::Own);
  }
  unchanged();

  ops.bytesRead = 0;
  const std::variant<Recovery, std::string> recovered = recoverFile(ops, fd, s.journal);
  ::close(fd);
  require(ops.bytesRead <= readBound);
  if (std::holds_alternative<std::string>(recovered)) {
    require(found.kind == Kind::Foreign);
    unchanged();
    return;
  }
  const std::optional<Bytes> after = readFile(s.image);
  require(after.has_value());
  require(!readFile(s.journal).has_value());
  switch (std::get<Recovery>(recovered)) {
    case Recovery::Clean: std::abort();  // there was a file at the journal's name
    case Recovery::Discarded:
      require(found.kind == Kind::Unfinished && *after == image);
      break;
    case Recovery::RolledBack: {
      require(found.kind == Kind::Own && journal.size() >= sizeof(JournalHead));
      JournalHead head{};
      std::memcpy(&head, journal.data(), sizeof head);
      require(after->size() <= image.size() && after->size() == head.originalSize.get());
      require(checksum(*after) == head.imageChecksum.get());
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  run(input);
  // The same with its checksum holding, where it has a whole header.
  if (size >= sizeof(JournalHead) && std::equal(kMagic.begin(), kMagic.end(), data)) {
    Bytes sealed(input.begin(), input.end());
    JournalHead head{};
    std::memcpy(&head, sealed.data(), sizeof head);
    head.checksum.set(checksum(std::span<const uint8_t>(sealed).subspan(kCheckedFrom)));
    std::memcpy(sealed.data(), &head, sizeof head);
    if (sealed != Bytes(input.begin(), input.end())) run(sealed);
  }
  return 0;
}
