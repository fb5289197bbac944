#include "platform/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include "platform/endian.h"

namespace tonarc {

namespace {

// The journal: a header, then per run its offset, the number of old bytes
// kept (the part of the run that lay inside the file) and those bytes. The
// checksum covers everything after the header, so a journal cut short by a
// crash before it was flushed is told from a whole one. Journals of the
// first kind (magic ...1) were checked bytewise, and are still read.
constexpr std::array<uint8_t, 8> kMagic = {'T', 'O', 'N', 'J', 'R', 'N', 'L', '2'};
constexpr std::array<uint8_t, 8> kBytewiseMagic = {'T', 'O', 'N', 'J', 'R', 'N', 'L', '1'};

struct JournalHeader {
  std::array<uint8_t, 8> magic;
  std::array<uint8_t, 8> originalSize;  // little-endian 64-bit
  endian::Le32 runs;
  endian::Le32 bodyBytes;
  std::array<uint8_t, 8> checksum;  // of the body, little-endian
};
static_assert(sizeof(JournalHeader) == 32);

struct RunHeader {
  std::array<uint8_t, 8> offset;  // little-endian 64-bit
  endian::Le32 keptBytes;
};
static_assert(sizeof(RunHeader) == 12);

void put64(std::array<uint8_t, 8>& out, uint64_t v) {
  for (auto& b : out) {
    b = static_cast<uint8_t>(v);
    v >>= 8;
  }
}
uint64_t get64(const uint8_t* in) {
  uint64_t v = 0;
  for (size_t i = 8; i-- > 0;) v = (v << 8) | in[i];
  return v;
}
uint64_t get64(const std::array<uint8_t, 8>& in) { return get64(in.data()); }

constexpr uint64_t kFnvBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t fnv1a(std::span<const uint8_t> bytes) {
  uint64_t h = kFnvBasis;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= kFnvPrime;
  }
  return h;
}

// FNV-1a over 64-bit words (the high half folded back after each multiply,
// so that every bit reaches the whole sum), the tail byte by byte: a full
// bank's old samples are checked in an eighth of the bytewise time.
uint64_t checksum(std::span<const uint8_t> bytes) {
  uint64_t h = kFnvBasis;
  size_t i = 0;
  for (; bytes.size() - i >= 8; i += 8) {
    h ^= get64(bytes.data() + i);
    h *= kFnvPrime;
    h ^= h >> 32;
  }
  for (; i < bytes.size(); ++i) {
    h ^= bytes[i];
    h *= kFnvPrime;
  }
  return h;
}

// The words, with errno left at the cause for the caller.
std::string failure(const std::string& what, int error) {
  errno = error != 0 ? error : EIO;
  return what + ": " + std::strerror(errno);
}

bool writeAll(FileOps& ops, int fd, const uint8_t* data, size_t bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes) {
    ssize_t n = ops.pwrite(fd, data + done, bytes - done, static_cast<off_t>(offset + done));
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads what there is; past the end of the file nothing.
size_t readSome(FileOps& ops, int fd, uint8_t* data, size_t bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes) {
    ssize_t n = ops.pread(fd, data + done, bytes - done, static_cast<off_t>(offset + done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::optional<uint64_t> fileSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

// Old bytes of a run, inside the journal's own buffer.
struct OldRun {
  uint64_t offset;
  std::span<const uint8_t> kept;
};

// Writes the old bytes back and cuts the file to its old size.
bool restore(FileOps& ops, int fd, uint64_t originalSize, const std::vector<OldRun>& runs) {
  for (const OldRun& run : runs) {
    if (!run.kept.empty() && !writeAll(ops, fd, run.kept.data(), run.kept.size(), run.offset)) {
      return false;
    }
  }
  if (ops.ftruncate(fd, static_cast<off_t>(originalSize)) != 0) return false;
  return ops.fdatasync(fd) == 0;
}

// The journal of the changes, the file's old bytes read straight into it;
// `old` points into the returned buffer. Null when the file cannot be read.
std::optional<std::vector<uint8_t>> makeJournal(FileOps& ops, int fd, uint64_t originalSize,
                                                std::span<const FileChange> changes,
                                                std::vector<OldRun>& old) {
  auto keptBytes = [&](const FileChange& change) -> size_t {
    if (change.offset >= originalSize) return 0;
    return static_cast<size_t>(std::min<uint64_t>(change.bytes.size(), originalSize - change.offset));
  };
  size_t total = sizeof(JournalHeader);
  for (const FileChange& change : changes) total += sizeof(RunHeader) + keptBytes(change);
  std::vector<uint8_t> journal(total);
  size_t at = sizeof(JournalHeader);
  old.clear();
  old.reserve(changes.size());
  for (const FileChange& change : changes) {
    const size_t kept = keptBytes(change);
    RunHeader head{};
    put64(head.offset, change.offset);
    head.keptBytes.set(static_cast<uint32_t>(kept));
    std::memcpy(journal.data() + at, &head, sizeof head);
    at += sizeof head;
    if (readSome(ops, fd, journal.data() + at, kept, change.offset) != kept) return std::nullopt;
    old.push_back({change.offset, std::span<const uint8_t>(journal.data() + at, kept)});
    at += kept;
  }
  const auto body = std::span<const uint8_t>(journal).subspan(sizeof(JournalHeader));
  JournalHeader header{};
  header.magic = kMagic;
  put64(header.originalSize, originalSize);
  header.runs.set(static_cast<uint32_t>(changes.size()));
  header.bodyBytes.set(static_cast<uint32_t>(body.size()));
  put64(header.checksum, checksum(body));
  std::memcpy(journal.data(), &header, sizeof header);
  return journal;
}

// Null when the bytes are no whole journal; the runs point into bytes.
std::optional<std::pair<uint64_t, std::vector<OldRun>>> parseJournal(
    const std::vector<uint8_t>& bytes) {
  JournalHeader header{};
  if (bytes.size() < sizeof header) return std::nullopt;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.magic != kMagic && header.magic != kBytewiseMagic) return std::nullopt;
  const size_t bodyBytes = header.bodyBytes.get();
  if (bytes.size() - sizeof header != bodyBytes) return std::nullopt;
  const auto body = std::span<const uint8_t>(bytes).subspan(sizeof header);
  const uint64_t sum = header.magic == kMagic ? checksum(body) : fnv1a(body);
  if (sum != get64(header.checksum)) return std::nullopt;
  std::vector<OldRun> runs;
  size_t at = 0;
  for (uint32_t i = 0; i < header.runs.get(); ++i) {
    RunHeader head{};
    if (bodyBytes - at < sizeof head) return std::nullopt;
    std::memcpy(&head, body.data() + at, sizeof head);
    at += sizeof head;
    const size_t kept = head.keptBytes.get();
    if (bodyBytes - at < kept) return std::nullopt;
    runs.push_back({get64(head.offset), body.subspan(at, kept)});
    at += kept;
  }
  if (at != bodyBytes) return std::nullopt;
  return std::make_pair(get64(header.originalSize), std::move(runs));
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path, bool& missing) {
  missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    missing = errno == ENOENT;
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 65536> chunk{};
  for (;;) {
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::filesystem::path journalPathFor(const std::filesystem::path& file) {
  return std::filesystem::path(file.string() + "-journal");
}

std::optional<std::string> commitChanges(FileOps& ops, int fd, const std::filesystem::path& path,
                                         std::span<const FileChange> changes) {
  if (changes.empty()) return std::nullopt;
  auto size = fileSize(fd);
  if (!size) return failure("cannot read the image's size", errno);
  const uint64_t originalSize = *size;

  std::vector<OldRun> old;
  std::optional<std::vector<uint8_t>> bytes = makeJournal(ops, fd, originalSize, changes, old);
  if (!bytes) return failure("cannot read the image", errno);

  const std::filesystem::path journal = journalPathFor(path);
  const std::filesystem::path dir = path.parent_path();
  {
    int jfd = ops.create(journal);
    if (jfd < 0) return failure("cannot create the journal beside the image", errno);
    bool written = writeAll(ops, jfd, bytes->data(), bytes->size(), 0) && ops.fdatasync(jfd) == 0;
    int error = errno;
    ::close(jfd);
    if (!written || ops.syncDirectory(dir) != 0) {
      if (written) error = errno;
      ops.unlink(journal);
      return failure("cannot write the journal beside the image", error);
    }
  }

  bool written = true;
  for (const FileChange& change : changes) {
    if (!writeAll(ops, fd, change.bytes.data(), change.bytes.size(), change.offset)) {
      written = false;
      break;
    }
  }
  if (written && ops.fdatasync(fd) != 0) written = false;
  if (!written) {
    int error = errno;
    // The journal stays when the old bytes cannot be put back either: the
    // next open rolls back from it.
    if (restore(ops, fd, originalSize, old)) {
      ops.unlink(journal);
      ops.syncDirectory(dir);
      return failure("the image could not be written and was put back as it was", error);
    }
    return failure("the image could not be written; its old content is kept in " +
                       journal.filename().string(),
                   error);
  }
  if (ops.unlink(journal) != 0) {
    // A journal that outlives the change would undo it at the next open, so
    // the change is undone now and the file and its journal agree.
    int error = errno;
    restore(ops, fd, originalSize, old);
    return failure("the journal beside the image could not be removed, so the image was put back",
                   error);
  }
  // The change is on the medium; only a power cut before the directory is
  // flushed could bring the journal back, and with it the old content whole.
  ops.syncDirectory(dir);
  return std::nullopt;
}

std::variant<Recovery, std::string> recoverFile(FileOps& ops, int fd,
                                                const std::filesystem::path& path) {
  const std::filesystem::path journal = journalPathFor(path);
  bool missing = false;
  auto bytes = readWholeFile(journal, missing);
  if (!bytes) {
    if (missing) return Recovery::Clean;
    return failure("cannot read the journal beside the image", errno);
  }
  auto parsed = parseJournal(*bytes);
  if (!parsed) {
    // Never flushed whole, so the file was not touched after it.
    if (ops.unlink(journal) != 0) return failure("cannot remove an unfinished journal", errno);
    ops.syncDirectory(path.parent_path());
    return Recovery::Discarded;
  }
  if (!restore(ops, fd, parsed->first, parsed->second)) {
    return failure("cannot roll back the interrupted change recorded in " +
                       journal.filename().string(),
                   errno);
  }
  if (ops.unlink(journal) != 0) return failure("cannot remove the journal after rolling back", errno);
  ops.syncDirectory(path.parent_path());
  return Recovery::RolledBack;
}

std::variant<LockedImage, std::string> openLockedImage(const std::filesystem::path& path,
                                                       FileOps& ops) {
  LockedImage image;
  image.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  // A write-protected image can still be looked at; writes to it then fail
  // and are reported as such.
  if (image.fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    image.readOnlyError = errno;
    image.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  if (image.fd < 0) {
    if (errno == EISDIR) return std::string("Cannot open image file: it is a directory");
    return std::string("Cannot open image file: ") + std::strerror(errno);
  }
  auto refuse = [&](std::string why) {
    ::close(image.fd);  // lets go of the lock too
    return why;
  };

  struct stat st {};
  if (::fstat(image.fd, &st) != 0) {
    return refuse(std::string("Cannot open image file: ") + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) return refuse("Cannot open image file: it is a directory");
  if (!S_ISREG(st.st_mode)) return refuse("Cannot open image file: not a regular file");

  while (::flock(image.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return refuse("Image file is in use by another program");
    return refuse(std::string("Cannot lock image file: ") + std::strerror(errno));
  }

  // What a kill or a power cut interrupted is undone before anyone reads.
  if (std::filesystem::exists(journalPathFor(path))) {
    if (image.readOnlyError != 0) {
      return refuse("Cannot open image file: it has an unfinished change and is read-only");
    }
    auto recovered = recoverFile(ops, image.fd, path);
    if (auto* error = std::get_if<std::string>(&recovered)) {
      return refuse("Cannot open image file: " + *error);
    }
    if (::fstat(image.fd, &st) != 0) {
      return refuse(std::string("Cannot open image file: ") + std::strerror(errno));
    }
  }
  image.size = static_cast<uint64_t>(st.st_size);
  return image;
}

}  // namespace tonarc
