#include "media/staging_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// Three new files for a folder that holds the old first and third.
struct ThreeFiles {
  ThreeFiles() {
    folder = dir / "out";
    fs::create_directory(folder);
    put(folder / "a.sfz", "old a");
    put(folder / "c.wav", "old c");
  }
  std::optional<PublishFailure> publish(FileOps& ops) {
    auto made = StagingFolder::create(folder);
    EXPECT_TRUE(std::holds_alternative<StagingFolder>(made));
    StagingFolder& stage = std::get<StagingFolder>(made);
    const std::vector<std::string> names = {"a.sfz", "b.wav", "c.wav"};
    std::vector<fs::path> targets;
    for (const std::string& name : names) {
      put(stage.path() / name, "new " + name.substr(0, 1));
      targets.push_back(folder / name);
    }
    return stage.publish(names, targets, ops);
  }
  ScratchDir dir;
  fs::path folder;
};

TEST(StagingFolder, PublishGivesEveryNameAndLeavesNoStagingBehind) {
  ThreeFiles files;
  FaultyOps counting;
  EXPECT_FALSE(files.publish(counting).has_value());
  const std::map<std::string, std::string> want = {
      {"a.sfz", "new a"}, {"b.wav", "new b"}, {"c.wav", "new c"}};
  EXPECT_EQ(folderState(files.folder), want);
}

TEST(StagingFolder, PublishFlushesEveryStagedFileAndTheFolderOnce) {
  ThreeFiles files;
  FaultyOps counting;
  ASSERT_FALSE(files.publish(counting).has_value());
  // The staged files were written without a flush of their own.
  EXPECT_EQ(counting.syncs, 3 + 1);
}

TEST(StagingFolder, AFailingCallTakesBackTheNamesGivenSoFar) {
  int calls = 0;
  {
    ThreeFiles files;
    FaultyOps counting;
    ASSERT_FALSE(files.publish(counting).has_value());
    calls = counting.calls;
  }
  // The last call flushes the folder once every name is given: it fails nothing.
  ASSERT_GT(calls, 3);
  for (int k = 1; k < calls; ++k) {
    ThreeFiles files;
    const auto before = folderState(files.folder);
    FaultyOps failing(FaultyOps::Mode::FailAt, k, EIO);
    std::optional<PublishFailure> failure = files.publish(failing);
    ASSERT_TRUE(failure.has_value()) << "call " << k;
    EXPECT_EQ(failure->reason, "Input/output error");
    EXPECT_TRUE(failure->notPutBack.empty()) << "call " << k;
    EXPECT_EQ(failure->outcome("out"), "; out is as it was");
    EXPECT_EQ(folderState(files.folder), before) << "call " << k;
  }
}

TEST(StagingFolder, AnOldFileThatCannotComeBackStaysUnderItsSecondName) {
  ThreeFiles files;
  // From the third file's rename on, every call fails: the first two names
  // cannot be given back.
  FaultyOps counting;
  ASSERT_FALSE(ThreeFiles().publish(counting).has_value());
  FaultyOps failing(FaultyOps::Mode::FailFrom, counting.calls - 1, EIO);
  std::optional<PublishFailure> failure = files.publish(failing);
  ASSERT_TRUE(failure.has_value());
  ASSERT_EQ(failure->notPutBack.size(), 2u);
  EXPECT_EQ(failure->notPutBack[0].target, files.folder / "b.wav");
  EXPECT_TRUE(failure->notPutBack[0].keptAs.empty()) << "b.wav was new";
  EXPECT_EQ(failure->notPutBack[1].target, files.folder / "a.sfz");
  ASSERT_FALSE(failure->notPutBack[1].keptAs.empty());
  std::ifstream kept(failure->notPutBack[1].keptAs);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old a");
  EXPECT_NE(failure->outcome("out").find("is not as it was"), std::string::npos);
}

TEST(StagingFolder, MakeOutputFolderSaysTheHighestFolderItMade) {
  ScratchDir dir;
  auto made = makeOutputFolder(dir / "x" / "y" / "z");
  ASSERT_TRUE(std::holds_alternative<fs::path>(made));
  EXPECT_EQ(std::get<fs::path>(made), dir / "x");
  EXPECT_TRUE(fs::is_directory(dir / "x" / "y" / "z"));

  auto again = makeOutputFolder(dir / "x" / "y");
  ASSERT_TRUE(std::holds_alternative<fs::path>(again));
  EXPECT_TRUE(std::get<fs::path>(again).empty()) << "nothing made";

  put(dir / "file", "");
  auto notFolder = makeOutputFolder(dir / "file");
  ASSERT_TRUE(std::holds_alternative<std::string>(notFolder));
  EXPECT_EQ(std::get<std::string>(notFolder), "not a folder");
}

}  // namespace
}  // namespace tonarc::testing
