#include "media/journal.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

#include "media/endian.h"
#include "media/journal_name.h"

namespace tonarc {

namespace {

// The journal: a header naming the image, then the runs written without
// their old bytes (see FreeRuns), then per run its offset and length and the
// old bytes of the part of it that lay inside the image. The checksum covers
// every byte after it, so a journal cut short by a crash before it was
// flushed is told from a whole one. Journals of the kind before (magic ...3)
// have no free runs and are applied as ever; those of the older kinds (...1
// and ...2) name no image: they are never applied.
constexpr std::array<uint8_t, 8> kMagic = {'T', 'O', 'N', 'J', 'R', 'N', 'L', '4'};
constexpr uint8_t kNoFreeRunsKind = '3';
constexpr std::array<uint8_t, 7> kFamily = {'T', 'O', 'N', 'J', 'R', 'N', 'L'};

struct JournalHeader {
  std::array<uint8_t, 8> magic;
  endian::Le64 checksum;       // of everything after this field
  endian::Le64 originalSize;   // of the image before the change
  endian::Le64 imageDevice;    // st_dev and st_ino of the image when the journal was made
  endian::Le64 imageInode;
  endian::Le64 imageChecksum;  // of the whole image before the change
  endian::Le32 runs;
  endian::Le32 bodyBytes;
};
static_assert(sizeof(JournalHeader) == 56);
constexpr size_t kCheckedFrom = offsetof(JournalHeader, originalSize);

struct RunHeader {
  endian::Le64 offset;
  endian::Le64 length;  // of the change; the old bytes kept are its part inside the image
};
static_assert(sizeof(RunHeader) == 16);

// Runs of the image written straight, old bytes not kept, since nothing the
// image names lies there (a tone's new samples in free memory): a rollback
// leaves them as they are. The image's checksum takes their bytes as zeros,
// so the journal matches the image whatever of them reached the medium.
// That many RunHeaders follow, each inside the image as it was.
struct FreeRuns {
  endian::Le32 count;
  endian::Le32 reserved;  // 0
};
static_assert(sizeof(FreeRuns) == 8);

struct Range {
  uint64_t offset;
  uint64_t length;
};

// A run's header into `journal` at `at`, `at` moved past it.
void putRun(std::vector<uint8_t>& journal, size_t& at, uint64_t offset, uint64_t length) {
  RunHeader head{};
  head.offset.set(offset);
  head.length.set(length);
  std::memcpy(journal.data() + at, &head, sizeof head);
  at += sizeof head;
}

// The run header at `at` in body, `at` moved past it; none where body ends first.
std::optional<Range> nextRun(std::span<const uint8_t> body, size_t& at) {
  RunHeader head{};
  if (body.size() - at < sizeof head) return std::nullopt;
  std::memcpy(&head, body.data() + at, sizeof head);
  at += sizeof head;
  return Range{head.offset.get(), head.length.get()};
}

// Zeros over the parts of `piece`, the image's bytes from `at`, that free
// runs cover.
void blankFreeRuns(std::span<uint8_t> piece, uint64_t at, std::span<const Range> free) {
  for (const Range& run : free) {
    const uint64_t from = std::max(run.offset, at);
    const uint64_t to = std::min(run.offset + run.length, at + piece.size());
    if (from < to) std::fill_n(piece.begin() + static_cast<ptrdiff_t>(from - at), to - from, 0);
  }
}

// The old bytes a run of the change keeps: the part of it that lay inside
// the image as it was.
uint64_t keptBytes(uint64_t offset, uint64_t length, uint64_t originalSize) {
  if (offset >= originalSize) return 0;
  return std::min(length, originalSize - offset);
}

// More runs than a change of a disk image can have (1,440 sectors).
constexpr uint32_t kMaxRuns = 1 << 16;

// Whether the examination would take the journal of these changes for the
// image's own: no more runs than a journal holds, each inside the largest
// file journaled, and none over another (old bytes kept twice make a journal
// larger than any of the image's). A change cut off with a journal that is
// refused could never be put back.
bool journalable(std::span<const FileChange> changes, std::span<const Range> free,
                 uint64_t originalSize) {
  if (changes.size() > kMaxRuns || free.size() > kMaxRuns) return false;
  std::vector<std::pair<uint64_t, uint64_t>> runs;  // [offset, end) of each
  runs.reserve(changes.size() + free.size());
  for (const Range& run : free) {
    // Past the old end a run's bytes would be cut off by a rollback, which
    // the journal would then have to keep.
    if (run.offset > originalSize || run.length > originalSize - run.offset) return false;
    if (run.length > 0) runs.emplace_back(run.offset, run.offset + run.length);
  }
  for (const FileChange& change : changes) {
    if (change.offset > kMaxJournaledFileBytes ||
        change.bytes.size() > kMaxJournaledFileBytes - change.offset) {
      return false;
    }
    if (!change.bytes.empty()) {
      runs.emplace_back(change.offset, change.offset + change.bytes.size());
    }
  }
  std::sort(runs.begin(), runs.end());
  for (size_t i = 1; i < runs.size(); ++i) {
    if (runs[i - 1].second > runs[i].first) return false;
  }
  return true;
}

constexpr uint64_t kFnvBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a over 64-bit words (the high half folded back after each multiply,
// so that every bit reaches the whole sum), the tail byte by byte: in the
// journals of the kind before, one sum over all the bytes. Now four sums
// over groups of 32 bytes, word k of each group into sum k, which are
// folded into one like four words before the bytes after the last whole
// group are summed: the four multiplies do not wait on each other, so the
// sum of an image takes a fraction of the time. Taken piece by piece, every
// piece but the last of whole groups, it is the sum of them all at once.
class Checksum {
 public:
  // lanes false: the sum of the journals of the kind before.
  explicit Checksum(bool lanes = true) : lanes_(lanes) { h_.fill(kFnvBasis); }
  void add(std::span<const uint8_t> bytes) {
    if (!lanes_) return sequential(h_[0], bytes);
    size_t i = 0;
    for (; bytes.size() - i >= 32; i += 32) {
      for (size_t k = 0; k < h_.size(); ++k) mix(h_[k], endian::le64(bytes.data() + i + 8 * k));
    }
    tail_.insert(tail_.end(), bytes.begin() + static_cast<ptrdiff_t>(i), bytes.end());
  }
  uint64_t value() const {
    if (!lanes_) return h_[0];
    uint64_t h = kFnvBasis;
    for (uint64_t lane : h_) mix(h, lane);
    sequential(h, tail_);
    return h;
  }

 private:
  static void mix(uint64_t& h, uint64_t word) {
    h ^= word;
    h *= kFnvPrime;
    h ^= h >> 32;
  }
  static void sequential(uint64_t& h, std::span<const uint8_t> bytes) {
    size_t i = 0;
    for (; bytes.size() - i >= 8; i += 8) mix(h, endian::le64(bytes.data() + i));
    for (; i < bytes.size(); ++i) {
      h ^= bytes[i];
      h *= kFnvPrime;
    }
  }
  bool lanes_;
  std::array<uint64_t, 4> h_;
  std::vector<uint8_t> tail_;  // after the last whole group
};

uint64_t checksum(std::span<const uint8_t> bytes, bool lanes = true) {
  Checksum sum(lanes);
  sum.add(bytes);
  return sum.value();
}

// The words, with errno left at the cause for the caller.
std::string failure(const std::string& what, int error) {
  errno = error != 0 ? error : EIO;
  return what + ": " + std::strerror(errno);
}

CommitFailure commitFailure(const std::string& what, int error, WriteAftermath aftermath) {
  CommitFailure f{failure(what, error), errno, aftermath};
  return f;
}

// False with errno at the cause.
bool writeAll(FileOps& ops, int fd, const uint8_t* data, size_t bytes, uint64_t offset) {
  errno = ops.writeFully(fd, std::span(data, bytes), offset);
  return errno == 0;
}

// Exactly `bytes` from offset; false (errno set) on an error or an early end.
bool readAll(FileOps& ops, int fd, uint8_t* data, size_t bytes, uint64_t offset) {
  const FileOps::Transfer t = ops.readFully(fd, std::span(data, bytes), offset);
  errno = t.error != 0 ? t.error : t.bytes < bytes ? EIO : 0;  // shorter: it changed under us
  return errno == 0;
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

// The image's checksum, read a piece at a time: a buffer that stays in the
// cache, not a copy of the whole image in fresh pages.
bool imageChecksum(FileOps& ops, int fd, uint64_t size, std::span<const Range> free,
                   uint64_t& sum) {
  std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(size, 64 << 10)));
  Checksum checksum;
  for (uint64_t at = 0; at < size; at += piece.size()) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - at));
    if (!readAll(ops, fd, piece.data(), n, at)) return false;
    blankFreeRuns(std::span(piece).first(n), at, free);
    checksum.add(std::span<const uint8_t>(piece).first(n));
  }
  sum = checksum.value();
  return true;
}

// The journal of the changes to an image of `originalSize` bytes whose
// checksum is `imageSum`, the old bytes read from it; `old` points into the
// returned buffer. None when the image cannot be read (errno set).
std::optional<std::vector<uint8_t>> makeJournal(FileOps& ops, int fd, const struct stat& image,
                                                uint64_t originalSize, uint64_t imageSum,
                                                std::span<const FileChange> changes,
                                                std::span<const Range> free,
                                                std::vector<OldRun>& old) {
  auto kept = [&](const FileChange& change) {
    return static_cast<size_t>(keptBytes(change.offset, change.bytes.size(), originalSize));
  };
  size_t total = sizeof(JournalHeader) + sizeof(FreeRuns) + free.size() * sizeof(RunHeader);
  for (const FileChange& change : changes) total += sizeof(RunHeader) + kept(change);
  std::vector<uint8_t> journal(total);
  size_t at = sizeof(JournalHeader);
  FreeRuns freeHead{};
  freeHead.count.set(static_cast<uint32_t>(free.size()));
  std::memcpy(journal.data() + at, &freeHead, sizeof freeHead);
  at += sizeof freeHead;
  for (const Range& run : free) putRun(journal, at, run.offset, run.length);
  old.clear();
  old.reserve(changes.size());
  for (const FileChange& change : changes) {
    const size_t keep = kept(change);
    putRun(journal, at, change.offset, change.bytes.size());
    if (keep > 0 && !readAll(ops, fd, journal.data() + at, keep, change.offset)) return std::nullopt;
    old.push_back({change.offset, std::span<const uint8_t>(journal.data() + at, keep)});
    at += keep;
  }
  JournalHeader header{};
  header.magic = kMagic;
  header.originalSize.set(originalSize);
  header.imageDevice.set(static_cast<uint64_t>(image.st_dev));
  header.imageInode.set(static_cast<uint64_t>(image.st_ino));
  header.imageChecksum.set(imageSum);
  header.runs.set(static_cast<uint32_t>(changes.size()));
  header.bodyBytes.set(static_cast<uint32_t>(total - sizeof header));
  std::memcpy(journal.data(), &header, sizeof header);
  header.checksum.set(checksum(std::span<const uint8_t>(journal).subspan(kCheckedFrom)));
  std::memcpy(journal.data(), &header, sizeof header);
  return journal;
}

// A journal examined and found to be the image's own: its bytes, with the
// runs pointing into them.
struct OwnJournal {
  std::vector<uint8_t> bytes;
  uint64_t originalSize = 0;
  std::vector<OldRun> runs;
};

struct Examined {
  JournalFinding finding;
  OwnJournal own;  // when finding.kind is Own
};

std::string journalName(const std::filesystem::path& journal) {
  return journal.filename().string();
}

Examined foreign(const std::filesystem::path& journal, const std::string& why) {
  return {{JournalFinding::Kind::Foreign, journalName(journal) + " " + why}, {}};
}

Examined examine(FileOps& ops, int imageFd, const std::filesystem::path& journal) {
  using Kind = JournalFinding::Kind;
  int fd;
  do fd = ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    if (errno == ELOOP) return foreign(journal, "is a symbolic link, not a journal");
    return foreign(journal, std::string("cannot be read (") + std::strerror(errno) + ")");
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  struct stat image {};
  if (::fstat(fd, &st) != 0 || ::fstat(imageFd, &image) != 0) {
    return foreign(journal, std::string("cannot be read (") + std::strerror(errno) + ")");
  }
  if (!S_ISREG(st.st_mode)) return foreign(journal, "is not a regular file, not a journal");
  if (st.st_uid != ::geteuid() && st.st_uid != image.st_uid) {
    return foreign(journal, "belongs to another user (uid " + std::to_string(st.st_uid) + ")");
  }
  const auto journalSize = static_cast<uint64_t>(st.st_size);
  const auto imageSize = static_cast<uint64_t>(image.st_size);

  std::array<uint8_t, sizeof(JournalHeader)> head{};
  const size_t headBytes = static_cast<size_t>(std::min<uint64_t>(journalSize, head.size()));
  if (!readAll(ops, fd, head.data(), headBytes, 0)) {
    return foreign(journal, std::string("cannot be read (") + std::strerror(errno) + ")");
  }
  // Cut off before its first bytes were on the medium, a journal is empty,
  // a part of its magic, or zeros where the file system had grown it.
  const auto read = std::span<const uint8_t>(head).first(headBytes);
  const bool zeros = std::all_of(read.begin(), read.end(), [](uint8_t b) { return b == 0; });
  const bool startOfMagic =
      headBytes < kMagic.size() && std::equal(read.begin(), read.end(), kMagic.begin());
  if (zeros || startOfMagic) return {{Kind::Unfinished, journalName(journal) + " was cut short"}, {}};
  const bool family = headBytes >= kFamily.size() &&
                      std::equal(kFamily.begin(), kFamily.end(), head.begin());
  if (!family) return foreign(journal, "is not a journal of tonarc's");
  const bool freeRunsKind = headBytes >= kMagic.size() && head[7] == kMagic[7];
  if (headBytes < kMagic.size() || (!freeRunsKind && head[7] != kNoFreeRunsKind)) {
    if (headBytes >= kMagic.size() && (head[7] == '1' || head[7] == '2')) {
      return foreign(journal, "is a journal of an older tonarc, which does not name its image");
    }
    return foreign(journal, "is a journal of another kind");
  }
  if (headBytes < sizeof(JournalHeader)) {
    return {{Kind::Unfinished, journalName(journal) + " was cut short"}, {}};
  }
  JournalHeader header{};
  std::memcpy(&header, head.data(), sizeof header);

  // Nothing is read that a journal of this image could not hold: its old
  // bytes lie inside the image as it was, which is no larger than it is now.
  const uint64_t originalSize = header.originalSize.get();
  const uint64_t runs = header.runs.get();
  const uint64_t bodyBytes = header.bodyBytes.get();
  // A free run's header per sector at most, each of the image as it was.
  const uint64_t freeBound =
      freeRunsKind ? sizeof(FreeRuns) + originalSize / kSectorBytes * sizeof(RunHeader) : 0;
  const uint64_t bound = freeBound + runs * sizeof(RunHeader) + std::min(originalSize, imageSize);
  if (originalSize > imageSize || originalSize > kMaxJournaledFileBytes || runs > kMaxRuns ||
      bodyBytes > bound) {
    return foreign(journal, "claims more than the image holds");
  }
  if (journalSize != sizeof header + bodyBytes) {
    if (journalSize < sizeof header + bodyBytes) {
      return {{Kind::Unfinished, journalName(journal) + " was cut short"}, {}};
    }
    return foreign(journal, "is longer than it says");
  }

  OwnJournal own;
  own.originalSize = originalSize;
  own.bytes.resize(static_cast<size_t>(journalSize));
  std::memcpy(own.bytes.data(), head.data(), sizeof header);
  if (!readAll(ops, fd, own.bytes.data() + sizeof header, static_cast<size_t>(bodyBytes),
               sizeof header)) {
    return foreign(journal, std::string("cannot be read (") + std::strerror(errno) + ")");
  }
  if (checksum(std::span<const uint8_t>(own.bytes).subspan(kCheckedFrom), freeRunsKind) !=
      header.checksum.get()) {
    return {{Kind::Unfinished, journalName(journal) + " was never finished"}, {}};
  }

  const auto body = std::span<const uint8_t>(own.bytes).subspan(sizeof header);
  size_t at = 0;
  std::vector<Range> free;
  if (freeRunsKind) {
    FreeRuns freeHead{};
    if (body.size() < sizeof freeHead) return foreign(journal, "is damaged");
    std::memcpy(&freeHead, body.data(), sizeof freeHead);
    at += sizeof freeHead;
    for (uint64_t i = 0; i < freeHead.count.get(); ++i) {
      const std::optional<Range> run = nextRun(body, at);
      if (!run) return foreign(journal, "is damaged");
      if (run->offset > originalSize || run->length > originalSize - run->offset) {
        return foreign(journal, "claims bytes outside the image");
      }
      free.push_back(*run);
    }
  }
  uint64_t reach = originalSize;  // how large the change could have made the image
  for (uint64_t i = 0; i < runs; ++i) {
    const std::optional<Range> run = nextRun(body, at);
    if (!run) return foreign(journal, "is damaged");
    const uint64_t offset = run->offset;
    const uint64_t length = run->length;
    if (offset > kMaxJournaledFileBytes || length > kMaxJournaledFileBytes - offset) {
      return foreign(journal, "claims bytes outside the image");
    }
    const auto kept = static_cast<size_t>(keptBytes(offset, length, originalSize));
    if (body.size() - at < kept) return foreign(journal, "is damaged");
    own.runs.push_back({offset, body.subspan(at, kept)});
    at += kept;
    reach = std::max(reach, offset + length);
  }
  if (at != body.size()) return foreign(journal, "is damaged");
  // Only the change's runs can have grown the image.
  if (imageSize > reach) return foreign(journal, "does not match the image: it is larger than the change could have made it");

  // The decisive test: the image with the old bytes back must be, byte for
  // byte, the one the journal was made of. A journal of another image, of
  // an image since replaced, or left over from an older state, is not.
  std::vector<uint8_t> before(static_cast<size_t>(originalSize));
  if (!readAll(ops, imageFd, before.data(), before.size(), 0)) {
    return foreign(journal, std::string("cannot be checked: the image cannot be read (") +
                                std::strerror(errno) + ")");
  }
  blankFreeRuns(before, 0, free);
  for (const OldRun& run : own.runs) {
    std::copy(run.kept.begin(), run.kept.end(),
              before.begin() + static_cast<ptrdiff_t>(run.offset));
  }
  if (checksum(before, freeRunsKind) != header.imageChecksum.get()) {
    const bool sameFile = header.imageDevice.get() == static_cast<uint64_t>(image.st_dev) &&
                          header.imageInode.get() == static_cast<uint64_t>(image.st_ino);
    return foreign(journal, sameFile ? "does not match the image: it was made of an older state of it"
                                     : "does not match the image: it was made for another file");
  }
  return {{Kind::Own, journalName(journal) + " holds an unfinished change"}, std::move(own)};
}

}  // namespace

std::filesystem::path journalPathFor(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::canonical(file, ec);
  if (ec) resolved = std::filesystem::weakly_canonical(file, ec);
  if (ec) resolved = file;
  return std::filesystem::path(resolved.string() + std::string(kJournalSuffix));
}

std::optional<CommitFailure> commitChanges(FileOps& ops, int fd,
                                           const std::filesystem::path& journal,
                                           std::span<const FileChange> changes,
                                           std::span<const FileChange> writtenFree) {
  using Aftermath = WriteAftermath;
  if (changes.empty()) return std::nullopt;
  struct stat image {};
  if (::fstat(fd, &image) != 0) {
    return commitFailure("cannot read the image's size; the image is unchanged", errno,
                         Aftermath::Unchanged);
  }
  const auto originalSize = static_cast<uint64_t>(image.st_size);
  std::vector<Range> free;
  free.reserve(writtenFree.size());
  for (const FileChange& run : writtenFree) free.push_back({run.offset, run.bytes.size()});
  if (!journalable(changes, free, originalSize)) {
    return commitFailure(
        "the change overlaps itself or reaches past any disk image; the image is unchanged",
        EINVAL, Aftermath::Unchanged);
  }
  if (originalSize > kMaxJournaledFileBytes) {
    return commitFailure("the file is larger than any disk image; it is unchanged", EFBIG,
                         Aftermath::Unchanged);
  }
  uint64_t imageSum = 0;
  std::vector<OldRun> old;
  std::optional<std::vector<uint8_t>> made;
  if (imageChecksum(ops, fd, originalSize, free, imageSum)) {
    made = makeJournal(ops, fd, image, originalSize, imageSum, changes, free, old);
  }
  if (!made) {
    return commitFailure("cannot read the image; it is unchanged", errno, Aftermath::Unchanged);
  }
  const std::vector<uint8_t>& bytes = *made;

  const std::filesystem::path dir = journal.parent_path();
  {
    int jfd = ops.create(journal);
    if (jfd < 0) {
      if (errno == EEXIST) {
        return commitFailure(journalName(journal) + " is in the way of the image's journal; the image is unchanged",
                             EEXIST, Aftermath::Unchanged);
      }
      return commitFailure("cannot create the journal beside the image; the image is unchanged",
                           errno, Aftermath::Unchanged);
    }
    bool written = writeAll(ops, jfd, bytes.data(), bytes.size(), 0) && ops.fdatasync(jfd) == 0;
    int error = errno;
    ::close(jfd);
    if (!written || ops.syncDirectory(dir) != 0) {
      if (written) error = errno;
      ops.unlink(journal);
      return commitFailure("cannot write the journal beside the image; the image is unchanged",
                           error, Aftermath::Unchanged);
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
    // next open for writing rolls back from it.
    if (restore(ops, fd, originalSize, old)) {
      ops.unlink(journal);
      ops.syncDirectory(dir);
      return commitFailure("the image could not be written and was put back as it was", error,
                           Aftermath::PutBack);
    }
    return commitFailure("the image could not be written; its old content is kept in " +
                             journalName(journal) + ", and the next open puts it back",
                         error, Aftermath::JournalKept);
  }
  if (ops.unlink(journal) != 0) {
    // A journal that outlives the change would undo it at the next open, so
    // the change is undone now and the file and its journal agree.
    int error = errno;
    if (restore(ops, fd, originalSize, old)) {
      return commitFailure("the journal beside the image could not be removed, so the image was put back",
                           error, Aftermath::PutBack);
    }
    return commitFailure("the journal beside the image could not be removed; the next open puts the image back",
                         error, Aftermath::JournalKept);
  }
  // The change is on the medium; only a power cut before the directory is
  // flushed could bring the journal back, and with it the old content whole.
  ops.syncDirectory(dir);
  return std::nullopt;
}

JournalFinding examineJournal(FileOps& ops, int fd, const std::filesystem::path& journal) {
  return examine(ops, fd, journal).finding;
}

std::variant<Recovery, std::string> recoverFile(FileOps& ops, int fd,
                                                const std::filesystem::path& journal) {
  using Kind = JournalFinding::Kind;
  Examined found = examine(ops, fd, journal);
  switch (found.finding.kind) {
    case Kind::None: return Recovery::Clean;
    case Kind::Foreign:
      return found.finding.what +
             "; nothing was applied: remove it to keep the image as it is";
    case Kind::Unfinished:
      // Never flushed whole, so the file was not touched after it.
      if (ops.unlink(journal) != 0) return failure("cannot remove an unfinished journal", errno);
      ops.syncDirectory(journal.parent_path());
      return Recovery::Discarded;
    case Kind::Own: break;
  }
  if (!restore(ops, fd, found.own.originalSize, found.own.runs)) {
    return failure("cannot roll back the interrupted change recorded in " + journalName(journal),
                   errno);
  }
  if (ops.unlink(journal) != 0) return failure("cannot remove the journal after rolling back", errno);
  ops.syncDirectory(journal.parent_path());
  return Recovery::RolledBack;
}

namespace {

constexpr std::string_view kInUse = "Image file is in use by another program";

// One attempt of openLockedImage: kInUse when another opener holds the lock.
std::variant<LockedImage, std::string> openLockedOnce(const std::filesystem::path& path,
                                                      FileOps& ops, Access access) {
  LockedImage image;
  auto openAs = [&](int flags) {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    return fd;
  };
  if (access == Access::Write) {
    image.fd = openAs(O_RDWR);
    // A write-protected image can still be looked at; writes to it then fail
    // and are reported as such.
    if (image.fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
      image.readOnlyError = errno;
      image.fd = openAs(O_RDONLY);
    }
  } else {
    image.readOnlyError = EBADF;  // opened for reading: a write is refused as to a read-only file
    image.fd = openAs(O_RDONLY);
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
  // The descriptor blocks as usual from here on.
  const int flags = ::fcntl(image.fd, F_GETFL);
  if (flags >= 0) ::fcntl(image.fd, F_SETFL, flags & ~O_NONBLOCK);

  const bool writable = access == Access::Write && image.readOnlyError == 0;
  if (writable && st.st_nlink > 1) {
    return refuse("Cannot open image file for writing: it has " + std::to_string(st.st_nlink) +
                  " hard links, and a change cut off under one name would not be put back "
                  "under another; make a copy to change it");
  }
  while (::flock(image.fd, (access == Access::Write ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return refuse(std::string(kInUse));
    return refuse(std::string("Cannot lock image file: ") + std::strerror(errno));
  }

  image.journal = journalPathFor(path);
  // What a kill or a power cut interrupted is undone before anyone reads;
  // a reader that finds it says so and changes nothing.
  if (writable) {
    auto recovered = recoverFile(ops, image.fd, image.journal);
    if (auto* error = std::get_if<std::string>(&recovered)) {
      return refuse("Cannot open image file: " + *error);
    }
    image.recovery = std::get<Recovery>(recovered);
    if (image.recovery != Recovery::Clean && ::fstat(image.fd, &st) != 0) {
      return refuse(std::string("Cannot open image file: ") + std::strerror(errno));
    }
  } else {
    JournalFinding found = examineJournal(ops, image.fd, image.journal);
    if (found.kind == JournalFinding::Kind::Own) {
      return refuse("Cannot open image file: " + found.what +
                    (access == Access::Write
                         ? ", and the image is read-only"
                         : "; a command that writes the image puts it back first"));
    }
  }
  image.size = static_cast<uint64_t>(st.st_size);
  return image;
}

}  // namespace

std::variant<LockedImage, std::string> openLockedImage(const std::filesystem::path& path,
                                                       FileOps& ops, Access access,
                                                       LockWait wait) {
  using Clock = std::chrono::steady_clock;
  // A holder lets go whenever its command ends; a short poll notices soon
  // enough without a blocking lock that could not be given up at a deadline.
  constexpr LockWait kPoll{50};
  const Clock::time_point start = Clock::now();
  for (;;) {
    auto opened = openLockedOnce(path, ops, access);
    const auto* why = std::get_if<std::string>(&opened);
    if (why == nullptr || *why != kInUse) return opened;
    const auto waited = std::chrono::duration_cast<LockWait>(Clock::now() - start);
    if (waited >= wait) return opened;
    std::this_thread::sleep_for(std::min(kPoll, wait - waited));
  }
}

}  // namespace tonarc
