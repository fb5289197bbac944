// The real program killed (SIGKILL) right after the n-th change it makes to
// an image file, for every n: the next writer finds the image with its old
// content or its new content, never a mix, and opens it without a question;
// a reader before it changes nothing.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "media/hfe_file.h"
#include "media/journal.h"
#include "song/song_support.h"
#include "support/disk_builder.h"
#include "support/run_binary.h"
#include "support/scratch_dir.h"
#include "support/wave_bytes.h"
#include "volume/tone_record.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// How a run ended: killed, or its exit status.
struct Ending {
  bool killed = false;
  int status = -1;
};

Ending run(const ScratchDir& dir, const std::vector<std::string>& args, int killAfter) {
  BinaryRun how;
  how.inDir = true;
  if (killAfter > 0) how.env = {{"TONARC_KILL_AFTER_WRITES", std::to_string(killAfter)}};
  const Ran ran = runBinary(dir, args, how);
  return {ran.signal == SIGKILL, ran.status};
}

// A 30 kHz mono WAVE file of noise.
std::vector<uint8_t> noiseWave(size_t samples) {
  std::vector<int16_t> noise(samples);
  uint32_t x = 7;
  for (int16_t& s : noise) {
    x = x * 1664525u + 1013904223u;
    s = static_cast<int16_t>(x >> 16);
  }
  return wave16(noise);
}

struct Writing {
  const char* what;
  const char* image;  // the file name: its format follows from it
  std::vector<std::string> args;
};

TEST(KillAtEveryWrite, TheImageIsTheOldOrTheNewOne) {
  ScratchDir dir;
  DiskBuilder disk;
  disk.tone(0, "KEEP", 0, 0, 2).memo({"OLD MEMO"}).noisySamples(4);
  blankSongArea(disk);
  dir.write("song.mid", smallSong());
  dir.write("new.wav", noiseWave(30000));
  const std::vector<Writing> cases = {
      {"memo on a raw image", "disk.sdk", {"memo", "disk.sdk", "--set", "A", "B", "C", "D", "E"}},
      {"format of a raw image", "disk.sdk", {"format", "disk.sdk"}},
      {"song-in on a raw image", "disk.sdk", {"song-in", "disk.sdk", "song.mid"}},
      {"memo on an HFE image", "disk.hfe", {"memo", "disk.hfe", "--set", "A", "B", "C", "D", "E"}},
      {"import on an HFE image", "disk.hfe", {"import", "disk.hfe", "new.wav"}},
  };
  for (const Writing& c : cases) {
    const std::vector<uint8_t> original =
        fs::path(c.image).extension() == ".hfe" ? std::get<std::vector<uint8_t>>(hfeFromRaw(disk.bytes()))
                                                : disk.bytes();
    // The state a whole run leaves.
    dir.write(c.image, original);
    ASSERT_EQ(run(dir, c.args, 0).status, 0) << c.what;
    const std::vector<uint8_t> changed = ScratchDir::read(dir / c.image);
    ASSERT_NE(changed, original) << c.what;

    int n = 1;
    for (;; ++n) {
      ASSERT_LT(n, 200) << c.what << ": the kills never end";
      dir.write(c.image, original);
      Ending ending = run(dir, c.args, n);
      // A reader changes nothing of what the kill left: it reads the image
      // or says that it needs putting back.
      const std::vector<uint8_t> left = ScratchDir::read(dir / c.image);
      const bool journalLeft = fs::exists(journalPathFor(dir / c.image));
      const int listed = run(dir, {"list", c.image}, 0).status;
      EXPECT_TRUE(listed == 0 || (listed == 1 && journalLeft)) << c.what << ", kill " << n;
      EXPECT_EQ(ScratchDir::read(dir / c.image), left) << c.what << ", kill " << n;
      EXPECT_EQ(fs::exists(journalPathFor(dir / c.image)), journalLeft) << c.what << ", kill " << n;
      // The next writer rolls back what the kill left; then the image reads.
      ASSERT_EQ(run(dir, {"recover", c.image}, 0).status, 0) << c.what << ", kill " << n;
      ASSERT_EQ(run(dir, {"list", c.image}, 0).status, 0) << c.what << ", kill " << n;
      const std::vector<uint8_t> now = ScratchDir::read(dir / c.image);
      EXPECT_TRUE(now == original || now == changed) << c.what << ", kill " << n << ": a mix";
      EXPECT_FALSE(fs::exists(journalPathFor(dir / c.image))) << c.what << ", kill " << n;
      if (!ending.killed) {
        EXPECT_EQ(now, changed) << c.what;
        break;
      }
    }
    EXPECT_GT(n, 2) << c.what << ": the command was never cut off";
  }
}

// An import into a raw image writes the samples into free units first,
// past the journal, and journals only the catalogue: killed anywhere, the
// image holds the old catalogue with its old tones' bytes as they were
// (only free units may have changed) or the new catalogue whole, and the
// journal left never holds the old bytes of the units written.
TEST(KillAtEveryWrite, AnImportLeavesTheOldCatalogueAndTonesOrTheNewOne) {
  ScratchDir dir;
  DiskBuilder disk;
  disk.tone(0, "KEEP", 0, 0, 2).noisySamples(4);
  const std::vector<uint8_t> original = disk.bytes();
  dir.write("new.wav", noiseWave(30000));  // three units
  const std::vector<std::string> args = {"import", "disk.sdk", "new.wav"};
  dir.write("disk.sdk", original);
  ASSERT_EQ(run(dir, args, 0).status, 0);
  const std::vector<uint8_t> changed = ScratchDir::read(dir / "disk.sdk");
  ASSERT_NE(changed, original);
  // The free units of the old catalogue: those after KEEP's in bank A.
  const size_t freeFrom = size_t{kSectorBytes} * firstSectorOfUnit(0, 2);
  const size_t freeTo = size_t{kSectorBytes} * firstSectorOfUnit(0, kUnitsPerBank);

  int n = 1;
  bool samplesBeforeCatalogue = false;
  for (;; ++n) {
    ASSERT_LT(n, 100) << "the kills never end";
    dir.write("disk.sdk", original);
    Ending ending = run(dir, args, n);
    const fs::path journal = journalPathFor(dir / "disk.sdk");
    if (fs::exists(journal)) {
      EXPECT_LE(fs::file_size(journal), 8192u) << "kill " << n << ": free units journaled";
    }
    ASSERT_EQ(run(dir, {"recover", "disk.sdk"}, 0).status, 0) << "kill " << n;
    ASSERT_EQ(run(dir, {"list", "disk.sdk"}, 0).status, 0) << "kill " << n;
    const std::vector<uint8_t> now = ScratchDir::read(dir / "disk.sdk");
    ASSERT_EQ(now.size(), original.size());
    if (now != changed) {
      bool oldOutsideFreeUnits = true, freeUnitsChanged = false;
      for (size_t i = 0; i < now.size(); ++i) {
        const bool free = i >= freeFrom && i < freeTo;
        if (!free) oldOutsideFreeUnits &= now[i] == original[i];
        freeUnitsChanged |= free && now[i] != original[i];
      }
      EXPECT_TRUE(oldOutsideFreeUnits) << "kill " << n << ": neither the old catalogue nor the new";
      samplesBeforeCatalogue |= freeUnitsChanged && oldOutsideFreeUnits;
    }
    if (!ending.killed) {
      EXPECT_EQ(now, changed);
      break;
    }
  }
  EXPECT_GT(n, 4) << "the import was never cut off";
  EXPECT_TRUE(samplesBeforeCatalogue) << "no kill fell between the samples and the catalogue";
}

// The files of a folder by name, hidden ones left out.
std::map<std::string, std::vector<uint8_t>> visibleFiles(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name[0] != '.') files[name] = ScratchDir::read(e.path());
  }
  return files;
}

// An export over older files of its names, killed at each call that names
// or keeps a file: every file is its old one or its new one, whole, and the
// export run again replaces them all.
TEST(KillAtEveryWrite, AnExportLeavesEachFileOldOrNew) {
  ScratchDir dir;
  DiskBuilder disk;
  disk.noisySamples(5).tone(0, "KICK", 0, 0, 1).tone(1, "SNARE", 0, 1, 1).tone(2, "HAT", 1, 0, 1);
  dir.write("disk.sdk", disk.bytes());
  const std::vector<std::string> args = {"export", "disk.sdk", "-o", "out", "--force"};
  ASSERT_EQ(run(dir, args, 0).status, 0);
  const auto fresh = visibleFiles(dir / "out");
  ASSERT_EQ(fresh.size(), 6u);
  std::map<std::string, std::vector<uint8_t>> old;
  for (const auto& [name, bytes] : fresh) {
    const std::string text = "old " + name;
    old[name] = {text.begin(), text.end()};
  }

  int n = 1;
  bool mixed = false;
  for (;; ++n) {
    ASSERT_LT(n, 100) << "the kills never end";
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    for (const auto& [name, bytes] : old) dir.write("out/" + name, bytes);
    Ending ending = run(dir, args, n);
    const auto now = visibleFiles(dir / "out");
    ASSERT_EQ(now.size(), 6u) << "kill " << n;
    int renewed = 0;
    for (const auto& [name, bytes] : now) {
      EXPECT_TRUE(bytes == old.at(name) || bytes == fresh.at(name)) << name << ", kill " << n;
      renewed += bytes == fresh.at(name) ? 1 : 0;
    }
    mixed |= renewed > 0 && renewed < 6;
    if (!ending.killed) {
      EXPECT_EQ(ending.status, 0);
      EXPECT_EQ(renewed, 6);
      break;
    }
    // What the kill left (a hidden staging folder among it) stops nothing.
    ASSERT_EQ(run(dir, args, 0).status, 0) << "kill " << n;
    EXPECT_TRUE(visibleFiles(dir / "out") == fresh) << "kill " << n;
  }
  EXPECT_GT(n, 6) << "the export was never cut off between its renames";
  EXPECT_TRUE(mixed) << "a kill between renames leaves some files new and some old";
}

}  // namespace
}  // namespace tonarc::testing
