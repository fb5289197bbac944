// Image files changed through the rollback journal: cut off after every
// single system call of a flush, or failing at it, the file reopens with its
// old content or its new one, never a mix.

#include "media/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "media/files.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace tonarc {
namespace {

using testing::ScratchDir;
using testing::Crash;
using testing::FaultyOps;

std::vector<uint8_t> oldImage() {
  std::vector<uint8_t> bytes(737280);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
  return bytes;
}

// Scattered sectors, as an import writes samples and then the catalogue.
void writeChanges(ImageFile& file, std::vector<uint8_t>& expected) {
  std::array<uint8_t, 9 * 512> block{};
  for (int first : {144, 153, 162, 135, 143, 134}) {
    block.fill(static_cast<uint8_t>(first));
    int count = first >= 144 ? 9 : 1;
    ASSERT_TRUE(file.write(first, count, block).ok());
    std::fill_n(expected.begin() + first * 512, count * 512, static_cast<uint8_t>(first));
  }
}

ImageFile openWith(const std::filesystem::path& path, FileOps& ops) {
  auto opened = ImageFile::open(path, ops);
  if (auto* error = std::get_if<std::string>(&opened)) {
    ADD_FAILURE() << *error;
    return {};
  }
  return std::move(std::get<ImageFile>(opened));
}

// Samples into free units (written as unnamed) and the catalogue that
// names them, as an import writes them.
void writeImport(ImageFile& file, std::vector<uint8_t>& expected) {
  std::array<uint8_t, 9 * 512> block{};
  for (int first : {144, 153, 162, 135, 143}) {
    block.fill(static_cast<uint8_t>(first));
    const bool samples = first >= 144;
    const int count = samples ? 9 : 1;
    ASSERT_TRUE((samples ? file.writeUnnamed(first, count, block) : file.write(first, count, block)).ok());
    std::fill_n(expected.begin() + first * 512, count * 512, static_cast<uint8_t>(first));
  }
}


// Writes into an image, each recording in `expected` what it wrote.
using Writes = void (*)(ImageFile&, std::vector<uint8_t>&);

// The old image with the writes in it, and the calls that change a file
// that flushing them makes.
struct Flushed {
  std::vector<uint8_t> image = oldImage();
  int calls = 0;
};
Flushed flushOf(Writes write) {
  ScratchDir dir;
  auto path = dir.write("COUNT.SDK", oldImage());
  FaultyOps counting;
  Flushed f;
  ImageFile file = openWith(path, counting);
  write(file, f.image);
  EXPECT_TRUE(file.flush().ok());
  f.calls = counting.calls;
  return f;
}

// A flush of the writes whose n-th call that changes a file fails with
// `error`: what it said, the image then, and the image once opened again
// for writing, which rolls back what a journal kept.
struct FailedFlush {
  BlockStatus status;
  std::vector<uint8_t> now;
  std::vector<uint8_t> reopened;
};
FailedFlush flushFailingAt(Writes write, int n, int error) {
  ScratchDir dir;
  auto path = dir.write("DISK.SDK", oldImage());
  FailedFlush f;
  {
    FaultyOps failing(FaultyOps::Mode::FailAt, n, error);
    ImageFile file = openWith(path, failing);
    std::vector<uint8_t> unused = oldImage();
    write(file, unused);
    f.status = file.flush();
  }
  f.now = ScratchDir::read(path);
  {
    ImageFile reopened = openWith(path, systemFileOps());
    EXPECT_TRUE(reopened.isOpen()) << "call " << n;
  }
  f.reopened = ScratchDir::read(path);
  return f;
}

TEST(Journal, AFlushTakesTwoDataSyncsAndTwoDirectorySyncsWhateverItWrites) {
  ScratchDir dir;
  auto path = dir.write("DISK.SDK", oldImage());
  FaultyOps counting;
  ImageFile file = openWith(path, counting);
  std::vector<uint8_t> expected = oldImage();
  writeChanges(file, expected);
  EXPECT_EQ(ScratchDir::read(path), oldImage());  // nothing before the flush
  ASSERT_TRUE(file.flush().ok());
  EXPECT_EQ(counting.syncs, 4);
  EXPECT_EQ(ScratchDir::read(path), expected);
  EXPECT_FALSE(std::filesystem::exists(journalPathFor(path)));
}

TEST(Journal, ACrashAfterAnyCallLeavesTheOldOrTheNewImage) {
  ScratchDir dir;
  const Flushed flushed = flushOf(writeChanges);
  const std::vector<uint8_t>& expected = flushed.image;
  const int total = flushed.calls;
  ASSERT_GT(total, 8);
  for (int n = 1; n <= total; ++n) {
    auto path = dir.write("DISK.SDK", oldImage());
    struct stat before {};
    ::stat(path.c_str(), &before);
    {
      FaultyOps crashing(FaultyOps::Mode::CrashAt, n);
      ImageFile file = openWith(path, crashing);
      std::vector<uint8_t> unused = oldImage();
      writeChanges(file, unused);
      EXPECT_THROW(file.flush(), Crash) << "call " << n;
    }
    // The next start: the open rolls back whatever the crash left.
    {
      ImageFile reopened = openWith(path, systemFileOps());
      EXPECT_TRUE(reopened.isOpen()) << "call " << n;
    }
    std::vector<uint8_t> now = ScratchDir::read(path);
    EXPECT_TRUE(now == oldImage() || now == expected) << "call " << n << ": a mix of old and new";
    EXPECT_FALSE(std::filesystem::exists(journalPathFor(path))) << "call " << n;
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "call " << n;
  }
}

TEST(Journal, AFailingCallPutsTheImageBackAndSaysSo) {
  const Flushed flushed = flushOf(writeChanges);
  for (int error : {ENOSPC, EIO}) {
    for (int n = 1; n <= flushed.calls; ++n) {
      const FailedFlush f = flushFailingAt(writeChanges, n, error);
      if (f.status.ok()) {
        // Only a call after the change was whole can fail without undoing it.
        EXPECT_EQ(f.now, flushed.image) << "call " << n;
      } else {
        EXPECT_EQ(f.status.error, error) << "call " << n;
        EXPECT_TRUE(f.reopened == oldImage() || f.reopened == flushed.image) << "call " << n;
      }
    }
  }
}

TEST(Journal, AJournalCutShortIsDroppedAndAWholeOneRolledBack) {
  ScratchDir dir;
  auto path = dir.write("DISK.SDK", oldImage());
  // A whole journal left by a change that never finished: the image holds
  // new bytes in sector 3, the journal its old ones.
  {
    FaultyOps crashing(FaultyOps::Mode::CrashAt, 7);  // create, write, sync, dir sync, image write, sync, unlink
    ImageFile file = openWith(path, crashing);
    std::array<uint8_t, 512> sector{};
    sector.fill(0xEE);
    ASSERT_TRUE(file.write(3, 1, sector).ok());
    EXPECT_THROW(file.flush(), Crash);
  }
  ASSERT_TRUE(std::filesystem::exists(journalPathFor(path)));
  EXPECT_EQ(ScratchDir::read(path)[3 * 512], 0xEE);
  auto whole = ScratchDir::read(journalPathFor(path));

  // Cut short, it cannot be told from one that was never flushed: then the
  // image was not yet touched, and the journal just goes.
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 1);
  dir.write("DISK.SDK-journal", cut);
  auto untouched = dir.write("DISK.SDK", oldImage());
  {
    ImageFile reopened = openWith(untouched, systemFileOps());
  }
  EXPECT_EQ(ScratchDir::read(untouched), oldImage());
  EXPECT_FALSE(std::filesystem::exists(journalPathFor(path)));

  // Whole, it is rolled back.
  auto changed = oldImage();
  std::fill_n(changed.begin() + 3 * 512, 512, 0xEE);
  dir.write("DISK.SDK", changed);
  dir.write("DISK.SDK-journal", whole);
  {
    ImageFile reopened = openWith(path, systemFileOps());
  }
  EXPECT_EQ(ScratchDir::read(path), oldImage());
}

// Journals of the older kinds name no image: whatever they hold, they are
// never applied, and never removed.
TEST(Journal, AJournalOfAnOlderKindIsNeverApplied) {
  auto le = [](std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  std::vector<uint8_t> body;
  le(body, 3 * 512, 8);  // the run's offset
  le(body, 512, 4);      // old bytes kept
  const std::vector<uint8_t> old = oldImage();
  body.insert(body.end(), old.begin() + 3 * 512, old.begin() + 4 * 512);
  uint64_t sum = 14695981039346656037ull;
  for (uint8_t b : body) sum = (sum ^ b) * 1099511628211ull;
  std::vector<uint8_t> journal = {'T', 'O', 'N', 'J', 'R', 'N', 'L', '1'};
  le(journal, old.size(), 8);
  le(journal, 1, 4);
  le(journal, body.size(), 4);
  le(journal, sum, 8);
  journal.insert(journal.end(), body.begin(), body.end());

  ScratchDir dir;
  std::vector<uint8_t> changed = old;
  std::fill_n(changed.begin() + 3 * 512, 512, 0xEE);
  auto path = dir.write("DISK.SDK", changed);
  dir.write("DISK.SDK-journal", journal);
  auto opened = ImageFile::open(path, systemFileOps());
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  EXPECT_NE(std::get<std::string>(opened).find("older tonarc"), std::string::npos)
      << std::get<std::string>(opened);
  EXPECT_EQ(ScratchDir::read(path), changed);
  EXPECT_EQ(ScratchDir::read(journalPathFor(path)), journal);
}

TEST(Journal, AnImageThatGrewIsCutBackToItsOldSize) {
  ScratchDir dir;
  std::vector<uint8_t> shortImage(1000, 0x11);
  auto path = dir.write("SHORT.SDK", shortImage);
  {
    FaultyOps crashing(FaultyOps::Mode::CrashAt, 6);  // after the image write, before its sync
    ImageFile file = openWith(path, crashing);
    std::array<uint8_t, 512> sector{};
    sector.fill(0x3C);
    ASSERT_TRUE(file.write(1439, 1, sector).ok());
    EXPECT_THROW(file.flush(), Crash);
  }
  EXPECT_EQ(ScratchDir::read(path).size(), 737280u);
  { ImageFile reopened = openWith(path, systemFileOps()); }
  EXPECT_EQ(ScratchDir::read(path), shortImage);
}

TEST(Journal, AnImageWhoseOldBytesCannotBeReadIsLeftAloneAndSaysSo) {
  ScratchDir dir;
  auto path = dir.write("DISK.SDK", oldImage());
  FaultyOps ops;
  ImageFile file = openWith(path, ops);
  std::vector<uint8_t> unused = oldImage();
  writeChanges(file, unused);
  ops.failingReads = EIO;
  BlockStatus flushed = file.flush();
  EXPECT_FALSE(flushed.ok());
  EXPECT_EQ(flushed.error, EIO);
  EXPECT_EQ(ops.calls, 0);  // nothing written, not even a journal
  file.close();
  EXPECT_EQ(ScratchDir::read(path), oldImage());
  EXPECT_FALSE(std::filesystem::exists(journalPathFor(path)));
}

TEST(Journal, DiscardedWritesNeverReachTheFile) {
  ScratchDir dir;
  auto path = dir.write("DISK.SDK", oldImage());
  ImageFile file = openWith(path, systemFileOps());
  std::vector<uint8_t> unused = oldImage();
  writeChanges(file, unused);
  file.discard();
  ASSERT_TRUE(file.flush().ok());
  file.close();
  EXPECT_EQ(ScratchDir::read(path), oldImage());
}

// A journal that the examination refuses is never put back, so a change
// whose journal it would refuse (as larger than any journal of the image,
// or as reaching outside any image) is refused before anything is written.
TEST(Journal, AChangeItsJournalCouldNotPutBackIsRefusedUntouched) {
  const std::vector<uint8_t> run(4096, 0x5A);
  const std::vector<uint8_t> one(1, 0x5A);
  struct Case {
    const char* what;
    std::vector<FileChange> changes;
    bool refused;
  };
  std::vector<Case> cases = {
      {"two runs over the same bytes", {{0, run}, {0, run}}, true},
      {"runs that only touch, the later first", {{4096, run}, {0, run}}, false},
      {"a run over the end of another", {{8190, run}, {4095, run}}, true},
      {"a run past the largest image", {{kMaxJournaledFileBytes, one}}, true},
      {"more runs than a journal holds", {}, true},
  };
  for (uint64_t i = 0; i <= 1 << 16; ++i) cases.back().changes.push_back({2 * i, one});
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::vector<uint8_t> image(16384, 0x11);
    const auto path = dir.write("DISK.SDK", image);
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const std::optional<CommitFailure> failed =
        commitChanges(systemFileOps(), fd, journalPathFor(path), c.changes);
    ::close(fd);
    EXPECT_EQ(failed.has_value(), c.refused) << c.what;
    if (!failed) continue;
    EXPECT_EQ(failed->aftermath, WriteAftermath::Unchanged) << c.what;
    EXPECT_EQ(failed->error, EINVAL) << c.what;
    EXPECT_EQ(ScratchDir::read(path), image) << c.what;
    EXPECT_FALSE(std::filesystem::exists(journalPathFor(path))) << c.what;
  }
}

// The old image's bytes outside the sectors written as unnamed: the old
// catalogue with everything it names.
bool oldOutsideUnnamed(const std::vector<uint8_t>& now) {
  const std::vector<uint8_t> old = oldImage();
  const size_t from = 144 * 512, to = 171 * 512;
  return now.size() == old.size() && std::equal(now.begin(), now.begin() + from, old.begin()) &&
         std::equal(now.begin() + to, now.end(), old.begin() + to);
}

TEST(Journal, UnnamedSectorsGoFirstPastTheJournalWhichKeepsOnlyTheRest) {
  ScratchDir dir;
  auto path = dir.write("DISK.SDK", oldImage());
  FaultyOps counting;
  ImageFile file = openWith(path, counting);
  std::vector<uint8_t> expected = oldImage();
  writeImport(file, expected);
  ASSERT_TRUE(file.flush().ok());
  EXPECT_EQ(counting.syncs, 4);  // the journal's, which takes the samples with the image
  EXPECT_EQ(ScratchDir::read(path), expected);

  // Unnamed sectors alone: one write and one sync, no journal.
  std::array<uint8_t, 9 * 512> block{};
  block.fill(0x77);
  counting.calls = counting.syncs = 0;
  ASSERT_TRUE(file.writeUnnamed(200, 9, block).ok());
  ASSERT_TRUE(file.flush().ok());
  EXPECT_EQ(counting.calls, 2);
  EXPECT_EQ(counting.syncs, 1);
  // A sector written again as a named one goes through the journal.
  ASSERT_TRUE(file.writeUnnamed(300, 1, block).ok());
  ASSERT_TRUE(file.write(300, 1, block).ok());
  counting.calls = counting.syncs = 0;
  ASSERT_TRUE(file.flush().ok());
  EXPECT_EQ(counting.syncs, 4);
}

TEST(Journal, ACrashDuringAnImportLeavesTheOldCatalogueOrTheNewImage) {
  ScratchDir dir;
  const Flushed flushed = flushOf(writeImport);
  const std::vector<uint8_t>& expected = flushed.image;
  const int total = flushed.calls;
  ASSERT_GT(total, 8);
  bool samplesAlone = false;
  for (int n = 1; n <= total; ++n) {
    auto path = dir.write("DISK.SDK", oldImage());
    {
      FaultyOps crashing(FaultyOps::Mode::CrashAt, n);
      ImageFile file = openWith(path, crashing);
      std::vector<uint8_t> unused = oldImage();
      writeImport(file, unused);
      EXPECT_THROW(file.flush(), Crash) << "call " << n;
    }
    const auto journal = journalPathFor(path);
    if (std::filesystem::exists(journal)) {
      EXPECT_LT(std::filesystem::file_size(journal), 2048u) << "call " << n << ": samples journaled";
      // A power cut may keep any part of the samples, which are not flushed
      // before the journal: it is applied all the same.
      std::fstream image(path, std::ios::in | std::ios::out | std::ios::binary);
      image.seekp(150 * 512);
      const std::vector<char> lost(6 * 512, '\xCD');
      image.write(lost.data(), static_cast<std::streamsize>(lost.size()));
    }
    {
      ImageFile reopened = openWith(path, systemFileOps());
      EXPECT_TRUE(reopened.isOpen()) << "call " << n;
    }
    std::vector<uint8_t> now = ScratchDir::read(path);
    EXPECT_TRUE(now == expected || oldOutsideUnnamed(now)) << "call " << n << ": a mix";
    samplesAlone |= now != expected && now != oldImage();
    EXPECT_FALSE(std::filesystem::exists(journal)) << "call " << n;
  }
  EXPECT_TRUE(samplesAlone) << "no crash fell between the samples and the catalogue";
}

TEST(Journal, AFailingCallDuringAnImportPutsTheSamplesBackToo) {
  const Flushed flushed = flushOf(writeImport);
  for (int error : {ENOSPC, EIO}) {
    for (int n = 1; n <= flushed.calls; ++n) {
      const FailedFlush f = flushFailingAt(writeImport, n, error);
      if (f.status.ok()) {
        EXPECT_EQ(f.now, flushed.image) << "call " << n;
        continue;
      }
      EXPECT_EQ(f.status.error, error) << "call " << n;
      if (f.status.aftermath == WriteAftermath::Unchanged ||
          f.status.aftermath == WriteAftermath::PutBack) {
        EXPECT_EQ(f.now, oldImage()) << "call " << n;
      }
      EXPECT_TRUE(f.reopened == flushed.image || oldOutsideUnnamed(f.reopened)) << "call " << n;
    }
  }
}

}  // namespace
}  // namespace tonarc
