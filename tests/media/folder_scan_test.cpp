// One reading of a folder standing in for the searches of a command: the
// same files as findFiles finds, in its order, and a tone file found under
// any case.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media/files.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// Ordinary files, names alike but for case, a dot file, a folder, links to
// a file, to nothing and to a folder.
void fillFolder(const ScratchDir& dir) {
  for (const char* name : {"b.wav", "C.Wav", "A.WAV", "a.wav", "notes.txt", ".hidden.wav",
                           "Kick.TON", "KICK.ton", "kick.wav", "x.aiff"}) {
    dir.write(name, {1});
  }
  fs::create_directory(dir / "folder.wav");
  fs::create_symlink(dir / "b.wav", dir / "link.wav");
  fs::create_symlink(dir / "missing.wav", dir / "broken.wav");
  fs::create_directory_symlink(dir / "folder.wav", dir / "dirlink.wav");
}

TEST(FolderScan, MatchesWhatFindFilesFindsInItsOrder) {
  ScratchDir dir;
  fillFolder(dir);
  const FolderScan scan(dir.path());
  for (const char* mask : {"*.WAV", "*.TON", "*.*", "*.WAV;*.AIFF", "?.wav", "*.mid"}) {
    EXPECT_EQ(scan.matching(mask), findFiles(dir.path(), mask)) << mask;
  }
  EXPECT_EQ(scan.matching("*.WAV"),
            (std::vector<std::string>{"A.WAV", "a.wav", "b.wav", "C.Wav", "kick.wav", "link.wav"}));
  // A list that shows no more than 3 gets the first 3.
  EXPECT_EQ(scan.matching("*.WAV", 3), (std::vector<std::string>{"A.WAV", "a.wav", "b.wav"}));
}

TEST(FolderScan, FindsANameButForCaseTheFirstOfSeveral) {
  ScratchDir dir;
  fillFolder(dir);
  const FolderScan scan(dir.path());
  EXPECT_EQ(scan.findIgnoringCase("kick.ton"), "KICK.ton");
  EXPECT_EQ(scan.findIgnoringCase("NOTES.TXT"), "notes.txt");
  EXPECT_EQ(scan.findIgnoringCase("snare.ton"), std::nullopt);
  EXPECT_EQ(scan.findIgnoringCase("folder.wav"), std::nullopt);  // a folder is no file
  EXPECT_EQ(scan.findIgnoringCase(".hidden.wav"), std::nullopt);
}

TEST(FolderScan, AFolderReadOnceIsNotReadAgain) {
  ScratchDir dir;
  dir.write("ONE.WAV", {1});
  FolderScans folders;
  EXPECT_EQ(folders.of(dir.path()).matching("*.WAV").size(), 1u);
  dir.write("TWO.WAV", {1});
  EXPECT_EQ(folders.of(dir.path()).matching("*.WAV").size(), 1u);
  EXPECT_EQ(FolderScan(dir.path()).matching("*.WAV").size(), 2u);
  EXPECT_TRUE(folders.of(dir.path() / "missing").matching("*.*").empty());
}

}  // namespace
}  // namespace tonarc::testing
