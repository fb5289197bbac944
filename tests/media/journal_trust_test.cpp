// A journal is applied only to the image it was made of. Whatever else lies
// at an image's journal name (planted, stale, of another image, of an older
// kind, a link, a FIFO, a notes file, endless) is never applied and never
// removed; the image is refused for writing and says why, and a reader
// reads it without changing a byte.

#include "media/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/files.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;
using testing::Crash;
using testing::FaultyOps;
using testing::ScratchDir;

std::vector<uint8_t> imageBytes(uint8_t seed) {
  std::vector<uint8_t> bytes(737280);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed);
  return bytes;
}

// The journal's checksums, as the format defines them: FNV-1a over
// little-endian 64-bit words with the high half folded back, the tail
// bytewise. The kind before sums all the bytes in one; the kind with free
// runs sums each 32-byte group's four words into four sums, folds those in
// as four words, then sums the bytes after the last whole group.
void fnvWords(uint64_t& h, uint64_t w) {
  h ^= w;
  h *= 1099511628211ull;
  h ^= h >> 32;
}
uint64_t word(std::span<const uint8_t> bytes, size_t i) {
  uint64_t w = 0;
  for (int k = 7; k >= 0; --k) w = (w << 8) | bytes[i + static_cast<size_t>(k)];
  return w;
}
uint64_t checksumFrom(uint64_t h, std::span<const uint8_t> bytes) {
  size_t i = 0;
  for (; bytes.size() - i >= 8; i += 8) fnvWords(h, word(bytes, i));
  for (; i < bytes.size(); ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  return h;
}
constexpr uint64_t kBasis = 14695981039346656037ull;
uint64_t checksum(std::span<const uint8_t> bytes) { return checksumFrom(kBasis, bytes); }
uint64_t checksumInLanes(std::span<const uint8_t> bytes) {
  std::array<uint64_t, 4> lanes;
  lanes.fill(kBasis);
  const size_t whole = bytes.size() / 32 * 32;
  for (size_t i = 0; i < whole; i += 8) fnvWords(lanes[i / 8 % 4], word(bytes, i));
  uint64_t h = kBasis;
  for (uint64_t lane : lanes) fnvWords(h, lane);
  return checksumFrom(h, bytes.subspan(whole));
}

void put(std::vector<uint8_t>& out, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Field offsets of the header.
constexpr size_t kChecksum = 8, kOriginalSize = 16, kImageChecksum = 40, kRuns = 48, kBody = 52,
                 kHeader = 56;

// A whole journal of the runs (offset, old bytes) as a tonarc would write it
// for an image whose bytes before the change were `before`, then `edit`ed and
// sealed with a checksum that holds: a forger's best.
// Free runs (offset, length) make a journal of the newer kind, whose
// checksum of the image takes their bytes as zeros; without, it is of the
// kind before, which has none.
using Runs = std::vector<std::pair<uint64_t, std::vector<uint8_t>>>;
using FreeRuns = std::vector<std::pair<uint64_t, uint64_t>>;
std::vector<uint8_t> forgedJournal(const std::vector<uint8_t>& before, const Runs& runs,
                                   const std::function<void(std::vector<uint8_t>&)>& edit = {},
                                   const std::optional<FreeRuns>& free = std::nullopt) {
  std::vector<uint8_t> j(kHeader);
  std::memcpy(j.data(), free ? "TONJRNL4" : "TONJRNL3", 8);
  put(j, kOriginalSize, before.size(), 8);
  std::vector<uint8_t> checked = before;
  if (free) {
    j.resize(kHeader + 8 + 16 * free->size());
    put(j, kHeader, free->size(), 4);
    for (size_t i = 0; i < free->size(); ++i) {
      const auto [offset, length] = (*free)[i];
      put(j, kHeader + 8 + 16 * i, offset, 8);
      put(j, kHeader + 16 + 16 * i, length, 8);
      const uint64_t end = std::min<uint64_t>(offset + length, checked.size());
      if (offset < end) std::fill(checked.begin() + offset, checked.begin() + end, 0);
    }
  }
  put(j, kImageChecksum, free ? checksumInLanes(checked) : checksum(checked), 8);
  put(j, kRuns, runs.size(), 4);
  for (const auto& [offset, kept] : runs) {
    const size_t at = j.size();
    j.resize(at + 16);
    put(j, at, offset, 8);
    put(j, at + 8, kept.size(), 8);  // a run inside the image keeps all its old bytes
    j.insert(j.end(), kept.begin(), kept.end());
  }
  put(j, kBody, j.size() - kHeader, 4);
  if (edit) edit(j);
  const auto sealed = std::span<const uint8_t>(j).subspan(kOriginalSize);
  put(j, kChecksum, free ? checksumInLanes(sealed) : checksum(sealed), 8);
  return j;
}

// The image's own journal, left by a change cut off after the image was
// written: the image holds 0xEE in sector 3, the journal its old bytes.
std::vector<uint8_t> leaveOwnJournal(const fs::path& path) {
  FaultyOps crashing(FaultyOps::Mode::CrashAt, 7);  // create, write, sync, dir sync, image write, sync, unlink
  auto opened = ImageFile::open(path, crashing);
  EXPECT_TRUE(std::holds_alternative<ImageFile>(opened));
  if (!std::holds_alternative<ImageFile>(opened)) return {};
  ImageFile& file = std::get<ImageFile>(opened);
  std::array<uint8_t, 512> sector{};
  sector.fill(0xEE);
  EXPECT_TRUE(file.write(3, 1, sector).ok());
  EXPECT_THROW(file.flush(), Crash);
  return ScratchDir::read(journalPathFor(path));
}

std::string openError(const fs::path& path, Access access) {
  auto opened = ImageFile::open(path, systemFileOps(), access);
  if (auto* message = std::get_if<std::string>(&opened)) return *message;
  return "";
}

struct Planted {
  const char* what;
  // Puts something at the journal's name of the image at path; the image's
  // bytes are `image`.
  std::function<void(const ScratchDir&, const fs::path& journal, const std::vector<uint8_t>& image)> plant;
  const char* said;  // a part of the refusal for writing
};

TEST(JournalTrust, NothingButTheImagesOwnJournalIsEverApplied) {
  const std::vector<uint8_t> image = imageBytes(1);
  auto writeFile = [](const fs::path& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  const std::vector<Planted> cases = {
      {"a valid journal that cuts the image to nothing",
       [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>&) {
         writeFile(j, forgedJournal({}, {}));
       },
       "larger than the change could have made it"},
      {"a journal that grows the image to a terabyte",
       [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>& now) {
         writeFile(j, forgedJournal(now, {}, [](std::vector<uint8_t>& b) { put(b, kOriginalSize, uint64_t{1} << 40, 8); }));
       },
       "claims more than the image holds"},
      {"a journal that writes EVIL over the header",
       [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>& now) {
         std::vector<uint8_t> evil(512);
         for (size_t i = 0; i < evil.size(); ++i) evil[i] = static_cast<uint8_t>("EVIL"[i % 4]);
         writeFile(j, forgedJournal(now, {{0, evil}}));
       },
       "does not match the image"},
      {"a run at the end of the offsets",
       [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>& now) {
         writeFile(j, forgedJournal(now, {{0x7fffffffffffff00ull, std::vector<uint8_t>(16, 1)}}));
       },
       "claims bytes outside the image"},
      {"free runs that reach past the image",
       [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>& now) {
         writeFile(j, forgedJournal(now, {}, {}, FreeRuns{{now.size() - 512, 1024}}));
       },
       "claims bytes outside the image"},
      {"more free runs than the journal holds",
       [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>& now) {
         writeFile(j, forgedJournal(now, {}, [](std::vector<uint8_t>& b) { put(b, kHeader, 1000, 4); },
                                    FreeRuns{{0, 512}}));
       },
       "is damaged"},
      {"a journal of the second kind",
       [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>& now) {
         std::vector<uint8_t> b = forgedJournal(now, {});
         b[7] = '2';
         writeFile(j, b);
       },
       "older tonarc"},
      {"a notes file", [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>&) {
         const std::string text = "my notes on this disk\n";
         writeFile(j, std::vector<uint8_t>(text.begin(), text.end()));
       },
       "not a journal of tonarc's"},
      {"a symbolic link to nothing",
       [&](const ScratchDir& dir, const fs::path& j, const std::vector<uint8_t>&) {
         fs::create_symlink(dir / "target", j);
       },
       "symbolic link"},
      {"a symbolic link to /dev/zero",
       [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>&) {
         fs::create_symlink("/dev/zero", j);
       },
       "symbolic link"},
      {"a FIFO", [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>&) {
         ASSERT_EQ(::mkfifo(j.c_str(), 0600), 0);
       },
       "not a regular file"},
      {"a sparse file of 2 GB behind a journal's header",
       [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>& now) {
         std::vector<uint8_t> b = forgedJournal(now, {},
             [](std::vector<uint8_t>& h) { put(h, kBody, 0x7fffff00u, 4); });
         writeFile(j, b);
         ASSERT_EQ(::truncate(j.c_str(), int64_t{2} << 30), 0);
       },
       "claims more than the image holds"},
      {"a directory", [&](const ScratchDir&, const fs::path& j, const std::vector<uint8_t>&) {
         fs::create_directory(j);
       },
       "not a regular file"},
  };
  for (const Planted& c : cases) {
    ScratchDir dir;
    const fs::path path = dir.write("V.IMG", image);
    const fs::path journal = journalPathFor(path);
    c.plant(dir, journal, image);
    std::error_code ec;
    const auto journalBefore = fs::symlink_status(journal, ec).type();
    // The 2 GB one is compared by its size alone.
    const bool small = fs::is_regular_file(fs::symlink_status(journal, ec)) &&
                       fs::file_size(journal, ec) < (1u << 20);
    const std::vector<uint8_t> journalBytes = small ? ScratchDir::read(journal) : std::vector<uint8_t>{};

    const std::string refused = openError(path, Access::Write);
    EXPECT_NE(refused.find(c.said), std::string::npos) << c.what << ": " << refused;
    EXPECT_NE(refused.find("nothing was applied"), std::string::npos) << c.what << ": " << refused;
    EXPECT_EQ(openError(path, Access::Read), "") << c.what;

    EXPECT_EQ(ScratchDir::read(path), image) << c.what;
    EXPECT_EQ(fs::file_size(path), image.size()) << c.what;
    EXPECT_EQ(fs::symlink_status(journal, ec).type(), journalBefore) << c.what << ": the journal went";
    if (!journalBytes.empty()) {
      EXPECT_EQ(ScratchDir::read(journal), journalBytes) << c.what;
    }
    EXPECT_FALSE(fs::exists(dir / "target")) << c.what;
  }
}

// The old bytes go back; what lies in free runs stays as it is, whatever of
// it reached the medium. A journal of the kind before, left by an older
// tonarc, is rolled back as it always was.
TEST(JournalTrust, AnOwnJournalOfEitherKindIsRolledBackAndLeavesFreeRunsAlone) {
  for (bool withFree : {false, true}) {
    ScratchDir dir;
    const std::vector<uint8_t> before = imageBytes(3);
    std::vector<uint8_t> now = before;
    std::fill_n(now.begin() + 3 * 512, 512, 0xEE);  // the change, cut off
    if (withFree) std::fill_n(now.begin() + 10 * 512, 1024, 0xCD);  // samples, in part
    const auto path = dir.write("DISK.SDK", now);
    std::vector<uint8_t> old(before.begin() + 3 * 512, before.begin() + 4 * 512);
    const auto journal = withFree ? forgedJournal(before, {{3 * 512, old}}, {},
                                                  FreeRuns{{10 * 512, 4 * 512}})
                                  : forgedJournal(before, {{3 * 512, old}});
    dir.write("DISK.SDK-journal", journal);
    {
      auto opened = ImageFile::open(path, systemFileOps(), Access::Write);
      ASSERT_TRUE(std::holds_alternative<ImageFile>(opened))
          << (withFree ? "free runs: " : "kind before: ") << std::get<std::string>(opened);
    }
    std::vector<uint8_t> expected = before;
    if (withFree) std::fill_n(expected.begin() + 10 * 512, 1024, 0xCD);
    EXPECT_EQ(ScratchDir::read(path), expected) << withFree;
    EXPECT_FALSE(fs::exists(dir / "DISK.SDK-journal")) << withFree;
  }
}

TEST(JournalTrust, AStaleJournalIsNotGraftedOntoANewOrAnotherImage) {
  for (const bool moved : {false, true}) {
    ScratchDir dir;
    const fs::path path = dir.write("X.IMG", imageBytes(1));
    const std::vector<uint8_t> journal = leaveOwnJournal(path);
    ASSERT_FALSE(journal.empty());
    // rm x.img; tonarc new x.img, or mv other.img x.img.
    fs::remove(path);
    const std::vector<uint8_t> replacement = moved ? imageBytes(9) : std::vector<uint8_t>(737280, 0);
    if (moved) {
      fs::rename(dir.write("OTHER.IMG", replacement), path);
    } else {
      dir.write("X.IMG", replacement);
    }
    const std::string refused = openError(path, Access::Write);
    EXPECT_NE(refused.find("does not match the image"), std::string::npos) << refused;
    EXPECT_EQ(ScratchDir::read(path), replacement);
    EXPECT_EQ(ScratchDir::read(journalPathFor(path)), journal);
  }
}

TEST(JournalTrust, AReaderOfAnImageThatNeedsARollBackIsRefusedAndChangesNothing) {
  ScratchDir dir;
  const fs::path path = dir.write("X.IMG", imageBytes(1));
  const std::vector<uint8_t> journal = leaveOwnJournal(path);
  const std::vector<uint8_t> torn = ScratchDir::read(path);
  ASSERT_NE(torn, imageBytes(1));
  const std::string refused = openError(path, Access::Read);
  EXPECT_NE(refused.find("holds an unfinished change"), std::string::npos) << refused;
  EXPECT_EQ(ScratchDir::read(path), torn);
  EXPECT_EQ(ScratchDir::read(journalPathFor(path)), journal);
  // A writer rolls it back.
  EXPECT_EQ(openError(path, Access::Write), "");
  EXPECT_EQ(ScratchDir::read(path), imageBytes(1));
  EXPECT_FALSE(fs::exists(journalPathFor(path)));
}

TEST(JournalTrust, AReaderLeavesAnUnfinishedJournalWhereItIs) {
  ScratchDir dir;
  const fs::path path = dir.write("X.IMG", imageBytes(1));
  std::vector<uint8_t> cut = leaveOwnJournal(path);
  cut.pop_back();
  dir.write("X.IMG", imageBytes(1));
  dir.write("X.IMG-journal", cut);
  EXPECT_EQ(openError(path, Access::Read), "");
  EXPECT_EQ(ScratchDir::read(journalPathFor(path)), cut);
  EXPECT_EQ(openError(path, Access::Write), "");  // the writer drops it: the image was never touched
  EXPECT_FALSE(fs::exists(journalPathFor(path)));
  EXPECT_EQ(ScratchDir::read(path), imageBytes(1));
}

TEST(JournalTrust, AJournalOfAnotherUserIsNotApplied) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the journal to another user";
  ScratchDir dir;
  const fs::path path = dir.write("X.IMG", imageBytes(1));
  const std::vector<uint8_t> journal = leaveOwnJournal(path);
  const std::vector<uint8_t> torn = ScratchDir::read(path);
  ASSERT_EQ(::chown(journalPathFor(path).c_str(), 4242, 4242), 0);
  const std::string refused = openError(path, Access::Write);
  EXPECT_NE(refused.find("belongs to another user (uid 4242)"), std::string::npos) << refused;
  EXPECT_EQ(ScratchDir::read(path), torn);
  EXPECT_EQ(ScratchDir::read(journalPathFor(path)), journal);
}

TEST(JournalTrust, EveryNameOfAnImageFindsOneJournal) {
  ScratchDir dir;
  const fs::path path = dir.write("X.IMG", imageBytes(1));
  fs::create_symlink(path, dir / "LINK.IMG");
  fs::create_directory(dir / "sub");
  EXPECT_EQ(journalPathFor(dir / "LINK.IMG"), journalPathFor(path));
  EXPECT_EQ(journalPathFor(dir / "sub" / ".." / "X.IMG"), journalPathFor(path));
  // Cut off through the link, rolled back through the name.
  leaveOwnJournal(dir / "LINK.IMG");
  EXPECT_FALSE(fs::exists(dir / "LINK.IMG-journal"));
  EXPECT_NE(openError(path, Access::Read).find("holds an unfinished change"), std::string::npos);
  EXPECT_EQ(openError(path, Access::Write), "");
  EXPECT_EQ(ScratchDir::read(path), imageBytes(1));

  // A second hard link could be torn under the other name: not written.
  fs::create_hard_link(path, dir / "HARD.IMG");
  EXPECT_NE(openError(path, Access::Write).find("2 hard links"), std::string::npos);
  EXPECT_EQ(openError(dir / "HARD.IMG", Access::Read), "");
}

TEST(JournalTrust, AJournalIsNeverWrittenThroughSomethingAtItsName) {
  for (const bool dangling : {true, false}) {
    ScratchDir dir;
    const fs::path path = dir.write("X.IMG", imageBytes(1));
    auto opened = ImageFile::open(path, systemFileOps());
    ASSERT_TRUE(std::holds_alternative<ImageFile>(opened));
    ImageFile& file = std::get<ImageFile>(opened);
    // Planted while the image is open, as another user could in a shared folder.
    const fs::path target = dir / "victim";
    if (!dangling) dir.write("victim", {1, 2, 3});
    fs::create_symlink(target, journalPathFor(path));
    std::array<uint8_t, 512> sector{};
    sector.fill(0x55);
    ASSERT_TRUE(file.write(3, 1, sector).ok());
    BlockStatus flushed = file.flush();
    EXPECT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.error, EEXIST);
    EXPECT_EQ(flushed.aftermath, WriteAftermath::Unchanged);
    EXPECT_EQ(ScratchDir::read(path), imageBytes(1));
    EXPECT_EQ(fs::exists(target), !dangling);
    if (!dangling) {
      EXPECT_EQ(ScratchDir::read(target), (std::vector<uint8_t>{1, 2, 3}));
    }
  }
}

TEST(JournalTrust, AFailedFlushSaysWhatTheImageHoldsNow) {
  // Failing at the journal's creation, and at the image's write.
  struct Case {
    int failAt;
    WriteAftermath aftermath;
  };
  for (const Case& c : {Case{1, WriteAftermath::Unchanged}, Case{5, WriteAftermath::PutBack}}) {
    ScratchDir dir;
    const fs::path path = dir.write("X.IMG", imageBytes(1));
    FaultyOps failing(FaultyOps::Mode::FailAt, c.failAt, EIO);
    auto opened = ImageFile::open(path, failing);
    ASSERT_TRUE(std::holds_alternative<ImageFile>(opened));
    ImageFile& file = std::get<ImageFile>(opened);
    std::array<uint8_t, 512> sector{};
    ASSERT_TRUE(file.write(3, 1, sector).ok());
    BlockStatus flushed = file.flush();
    EXPECT_EQ(flushed.aftermath, c.aftermath) << "call " << c.failAt;
    EXPECT_EQ(ScratchDir::read(path), imageBytes(1));
  }
}

}  // namespace
}  // namespace tonarc
