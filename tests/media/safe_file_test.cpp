// A file made through SafeFile is either whole under its name or not there:
// the older file of that name survives every failure, and no temporary file
// is left behind.

#include "media/safe_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;
using testing::Crash;
using testing::FaultyOps;
using testing::ScratchDir;

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  return bytes;
}

// Every name in dir, hidden ones too, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

SafeFile createOrFail(const fs::path& target) {
  auto created = SafeFile::create(target);
  if (auto* why = std::get_if<std::string>(&created)) ADD_FAILURE() << "create failed: " << *why;
  return std::get<SafeFile>(std::move(created));  // throws, failing the test, after a failure
}

std::string createError(const fs::path& target) {
  auto created = SafeFile::create(target);
  if (auto* why = std::get_if<std::string>(&created)) return *why;
  return "(created)";
}

// The process may write files up to `bytes` long while this lives: a write
// past that fails with EFBIG as a full disk would fail it, and as root too.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min(bytes, saved_.rlim_max);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*handler_)(int) = SIG_DFL;
};

TEST(SafeFile, ACommittedFileIsWholeUnderItsNameAndAloneInItsDirectory) {
  struct Case {
    const char* what;
    bool replaces;
    std::vector<size_t> writes;
  } cases[] = {
      {"a new empty file", false, {}},
      {"a new file in one write", false, {1}},
      {"a new file in many writes", false, {100, 0, 65536, 3, 40000}},
      {"a file replaced by a shorter one", true, {10}},
      {"a file replaced by a longer one", true, {5000, 5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const fs::path target = dir / "TONE.wav";
    const std::vector<uint8_t> old = pattern(777, 1);
    if (c.replaces) dir.write("TONE.wav", old);

    SafeFile file = createOrFail(target);
    std::vector<uint8_t> want;
    for (size_t n : c.writes) {
      std::vector<uint8_t> bytes = pattern(n, static_cast<uint8_t>(want.size()));
      EXPECT_TRUE(file.write(bytes));
      want.insert(want.end(), bytes.begin(), bytes.end());
      // Until the commit the name holds what it held, and the bytes grow
      // under a hidden name beside it.
      EXPECT_EQ(fs::exists(target), c.replaces);
      if (c.replaces) {
        EXPECT_EQ(ScratchDir::read(target), old);
      }
    }
    const fs::path temporary = file.temporaryPath();
    EXPECT_EQ(temporary.parent_path(), dir.path());
    EXPECT_EQ(temporary.filename().string().substr(0, 10), ".TONE.wav.");
    EXPECT_EQ(namesIn(dir.path()).size(), c.replaces ? 2u : 1u);

    EXPECT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(ScratchDir::read(target), want);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"TONE.wav"});
    EXPECT_TRUE(file.temporaryPath().empty());
    // Spent: nothing more goes in, and the file stays as committed.
    EXPECT_FALSE(file.write(pattern(5, 0)));
    EXPECT_NE(file.commit(), std::nullopt);
    EXPECT_EQ(ScratchDir::read(target), want);
  }
}

TEST(SafeFile, AFailureLeavesTheOlderFileAndNoTemporaryFile) {
  // Five writes of 1000 bytes; a file size limit makes the write that
  // crosses it fail, as a full disk would.
  constexpr int kWrites = 5;
  constexpr size_t kWriteBytes = 1000;
  struct Case {
    const char* what;
    rlim_t limit;      // RLIM_INFINITY: none
    int failingWrite;  // 0-based; kWrites: every write succeeds
    std::function<void(SafeFile&)> end;
  };
  auto commitFails = [](SafeFile& f) { EXPECT_EQ(f.commit(), "File too large"); };
  const Case cases[] = {
      {"the first byte does not fit", 0, 0, commitFails},
      {"the first write fits in part", 400, 0, commitFails},
      {"the third write fits in part", 2500, 2, commitFails},
      {"the third write fills the limit, the fourth fails", 3000, 3, commitFails},
      {"the last byte does not fit", kWrites * kWriteBytes - 1, kWrites - 1, commitFails},
      {"given up and dropped", RLIM_INFINITY, kWrites, [](SafeFile&) {}},
      {"given up with abandon()", RLIM_INFINITY, kWrites,
       [](SafeFile& f) {
         f.abandon();
         EXPECT_NE(f.commit(), std::nullopt);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::vector<uint8_t> old = pattern(6000, 9);
    const fs::path target = dir.write("repair.wav", old);
    {
      SafeFile file = createOrFail(target);
      FileSizeLimit limit(c.limit);
      for (int k = 0; k < kWrites; ++k) {
        EXPECT_EQ(file.write(pattern(kWriteBytes, static_cast<uint8_t>(k))), k < c.failingWrite)
            << "write " << k;
      }
      EXPECT_EQ(file.failed(), c.failingWrite < kWrites);
      c.end(file);
      EXPECT_TRUE(file.temporaryPath().empty() || c.failingWrite == kWrites);
    }
    EXPECT_EQ(ScratchDir::read(target), old);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"repair.wav"});
  }
}

// Every call that writes, flushes, renames or removes failing in turn, with
// a full disk's errno or an I/O error's, and the program dying at each: the
// name holds the older file or the new one, whole; a failure says so and
// takes its temporary file with it.
TEST(SafeFile, EveryCallFailingOrCutOffInTurnLeavesTheOldFileOrTheNew) {
  const std::vector<uint8_t> old = pattern(6000, 9);
  const std::vector<uint8_t> fresh = pattern(5000, 3);
  auto save = [&](const fs::path& target, FileOps& ops) {
    auto created = SafeFile::create(target, ops);
    SafeFile& file = std::get<SafeFile>(created);
    for (size_t at = 0; at < fresh.size(); at += 1000) {
      file.write(std::span(fresh).subspan(at, 1000));
    }
    return file.commit();
  };
  int total = 0;
  {
    ScratchDir dir;
    FaultyOps counting;
    ASSERT_EQ(save(dir.write("count.wav", old), counting), std::nullopt);
    total = counting.calls;
  }
  ASSERT_EQ(total, 8);  // five writes, the flush, the rename, the directory's flush
  for (int error : {ENOSPC, EIO}) {
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE("call " + std::to_string(k) + ", errno " + std::to_string(error));
      ScratchDir dir;
      const fs::path target = dir.write("take.wav", old);
      FaultyOps failing(FaultyOps::Mode::FailAt, k, error);
      std::optional<std::string> result = save(target, failing);
      if (k < total) {
        EXPECT_EQ(result, std::string(std::strerror(error)));
        EXPECT_EQ(ScratchDir::read(target), old);
      } else {
        // Renamed already: the file is there, whatever the directory says.
        EXPECT_EQ(result, std::nullopt);
        EXPECT_EQ(ScratchDir::read(target), fresh);
      }
      EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"take.wav"});
    }
  }
  for (int k = 1; k <= total; ++k) {
    SCOPED_TRACE("cut off at call " + std::to_string(k));
    ScratchDir dir;
    const fs::path target = dir.write("take.wav", old);
    FaultyOps crashing(FaultyOps::Mode::CrashAt, k);
    EXPECT_THROW(save(target, crashing), Crash);
    // Up to the rename the name holds the old file; after it, the new one.
    EXPECT_EQ(ScratchDir::read(target), k <= total - 1 ? old : fresh);
  }
}

TEST(SafeFile, ANameHeldByADirectoryIsNotReplaced) {
  ScratchDir dir;
  fs::create_directory(dir / "BLOCKED.ton");
  dir.write("BLOCKED.ton/inside", pattern(10, 0));
  SafeFile file = createOrFail(dir / "BLOCKED.ton");
  EXPECT_TRUE(file.write(pattern(134, 0)));
  EXPECT_EQ(file.commit(), "Is a directory");
  EXPECT_TRUE(fs::is_directory(dir / "BLOCKED.ton"));
  EXPECT_EQ(namesIn(dir / "BLOCKED.ton"), std::vector<std::string>{"inside"});
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"BLOCKED.ton"});
}

TEST(SafeFile, ADirectoryThatCannotTakeTheFileIsReportedAndGetsNothing) {
  ScratchDir dir;
  dir.write("plain", pattern(3, 0));
  EXPECT_EQ(createError(dir / "MISSING" / "DEMO.sdk"), "No such file or directory");
  EXPECT_EQ(createError(dir / "plain" / "DEMO.sdk"), "Not a directory");
  EXPECT_EQ(saveFile(dir / "MISSING" / "SONG.mid", pattern(20, 0)), "No such file or directory");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"plain"});
}

TEST(SafeFile, FilesForOneNameAtOnceEachGetTheirOwnTemporaryFile) {
  ScratchDir dir;
  std::vector<SafeFile> files;
  for (int k = 0; k < 20; ++k) {
    files.push_back(createOrFail(dir / "DEMO.sdk"));  // moved into the vector
    EXPECT_TRUE(files.back().write(pattern(100, static_cast<uint8_t>(k))));
  }
  EXPECT_EQ(namesIn(dir.path()).size(), 20u);
  for (SafeFile& f : files) EXPECT_EQ(f.commit(), std::nullopt);
  EXPECT_EQ(ScratchDir::read(dir / "DEMO.sdk"), pattern(100, 19));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"DEMO.sdk"});
}

TEST(SafeFile, AReplacedFileKeepsItsPermissionsAndALinkKeepsPointingAtIt) {
  ScratchDir dir;
  fs::create_directory(dir / "elsewhere");
  const fs::path real = dir.write("elsewhere/song.mid", pattern(50, 0));
  ::chmod(real.c_str(), 0640);
  fs::create_symlink(real, dir / "link.mid");

  EXPECT_EQ(saveFile(dir / "link.mid", pattern(30, 5)), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir / "link.mid"));
  EXPECT_EQ(ScratchDir::read(real), pattern(30, 5));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"elsewhere", "link.mid"}));
  EXPECT_EQ(namesIn(dir / "elsewhere"), std::vector<std::string>{"song.mid"});
}

}  // namespace
}  // namespace tonarc
