/*
 * Exercises the "z" command, which unpacks the sample area of an emulated floppy into a 16-bit
 * mono WAVE file under a temporary home. Keys are queued on the console first and runScript then
 * plays them, so faults and disk changes must be set up before the run they should affect. Results
 * are read back from the written file, the directory, the floppy's counters and screen row 23. The
 * expected samples are computed from the same disk bytes the emulated drive serves, independently
 * of the code under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/app_harness.h"
#include "support/disk_builder.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// A 44-byte header plus the data. The 1296 sectors from 144 to 1439 hold 663552 packed bytes, and
// every 3 of them become 4, which gives 884736.
constexpr size_t kDumpBytes = 884780;
constexpr size_t kDataBytes = 884736;

std::vector<uint8_t> readAll(const fs::path& path) {
  // A file that cannot be opened yields an empty vector, so the callers' size checks catch it
  // before anything is indexed.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is cast before the shift because a promoted int would overflow into its sign bit
  // for values from 0x80.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Sample i of the dump, as the packed bytes of the disk give it.
uint16_t expectedSample(const std::vector<uint8_t>& disk, size_t i) {
  // Two 12-bit samples share three bytes: the outer bytes carry the high eight bits of each, the
  // middle one both low nibbles. Each result is left-aligned in 16 bits, so its lowest four bits
  // are zero. On the harness disk the first bytes are 10 17 1E, giving 0x1010 and 0x1E70.
  const uint8_t* pair = disk.data() + 144 * 512 + 3 * (i / 2);
  if (i % 2 == 0) return static_cast<uint16_t>(pair[0] << 8 | (pair[1] & 0xF0));
  return static_cast<uint16_t>(pair[2] << 8 | (pair[1] & 0x0F) << 4);
}

struct DumpHarness : AppHarness {
  DumpHarness() {
    DiskBuilder disk;
    disk.tone(0, "FIRST", 0, 0, 1);
    floppy.disk = disk.bytes();
    // Every sample byte different from its neighbours, in both banks.
    for (size_t at = 144 * 512; at < floppy.disk.size(); ++at) {
      // 4608 * 7 is a multiple of 256, so without the second term every 4608-byte block would be
      // identical and a dump that repeated or swapped blocks would still pass.
      floppy.disk[at] = static_cast<uint8_t>(at * 7 + at / 4608);
    }
    // Queued ahead of whatever a test types, so these keys are consumed by its first runScript.
    console.type("d\r");
  }
  fs::path dumpPath() const { return home.path() / "WAVES" / "repair.wav"; }
};

TEST(Dump, WritesBothBanksAsOneWaveFileOfFixedLayout) {
  DumpHarness h;
  h.console.type("z");
  EXPECT_FALSE(h.runScript());

  std::vector<uint8_t> file = readAll(h.dumpPath());
  // ASSERT rather than EXPECT, since the fixed offsets below would run past a short file.
  ASSERT_EQ(file.size(), kDumpBytes);
  EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
  EXPECT_EQ(le32(file, 4), 884772u);
  EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(le32(file, 16), 16u);
  EXPECT_EQ(le16(file, 20), 1);
  EXPECT_EQ(le16(file, 22), 1);
  EXPECT_EQ(le32(file, 24), 30000u);
  EXPECT_EQ(le32(file, 28), 60000u);
  EXPECT_EQ(le16(file, 32), 2);
  EXPECT_EQ(le16(file, 34), 16);
  EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
  EXPECT_EQ(le32(file, 40), kDataBytes);

  for (size_t i = 0; i < kDataBytes / 2; ++i) {
    ASSERT_EQ(le16(file, 44 + 2 * i), expectedSample(h.floppy.disk, i)) << "sample " << i;
  }
  // Sectors 144 to 1439, block by block, and nothing else.
  EXPECT_EQ(h.floppy.log.back().count, 9);
  EXPECT_EQ(h.floppy.writes, 0);
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(h.home.path() / "WAVES"), {}), 1);
  EXPECT_EQ(h.row(23), messageRow("Wrote WAVES/repair.wav"));
}

// A second dump asks about the first: Enter writes repair-2.wav beside it,
// Replace writes over it, Cancel and Esc keep it and write nothing.
TEST(Dump, ASecondDumpAsksBeforeReplacingTheFirst) {
  struct Case {
    const char* what;
    std::vector<uint8_t> arrows;  // then Enter, or Esc when escape
    bool escape;
    std::vector<std::string> files;  // in WAVES afterwards
    std::string replaced;            // the file that holds the second dump, if any
    std::string status;
  };
  // New name is preselected and sits between the other two choices, so Left reaches Replace and
  // Right reaches Cancel.
  const Case cases[] = {
      {"Enter: a new name",
       {},
       false,
       {"repair-2.wav", "repair.wav"},
       "repair-2.wav",
       "Wrote WAVES/repair-2.wav"},
      {"Replace", {scan::kLeft}, false, {"repair.wav"}, "repair.wav", "Wrote WAVES/repair.wav"},
      {"Cancel", {scan::kRight}, false, {"repair.wav"}, "", std::string(messageText(1))},
      {"Esc", {}, true, {"repair.wav"}, "", std::string(messageText(1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DumpHarness h;
    h.console.type("z");
    EXPECT_FALSE(h.runScript());
    const std::vector<uint8_t> first = readAll(h.dumpPath());
    // Changes the source between the dumps, so the contents show which file came from which run.
    std::fill(h.floppy.disk.begin() + 144 * 512, h.floppy.disk.end(), 0x55);
    const int readsBefore = h.floppy.reads;
    h.console.type("z");
    // Taken between the command and its answer, while the question is still on row 23.
    h.console.snapshot();
    for (uint8_t arrow : c.arrows) h.console.extended(arrow);
    h.console.key(c.escape ? keys::kEsc : keys::kEnter);
    EXPECT_FALSE(h.runScript());

    EXPECT_EQ(h.console.snapshots().at(0).rowText(23),
              messageRow("WAVES/repair.wav exists: Replace, New name or Cancel?"));
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(h.home.path() / "WAVES")) {
      files.push_back(e.path().filename().string());
    }
    // Directory iteration has no defined order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(h.row(23), messageRow(c.status));
    if (c.replaced.empty()) {
      // Declining must end the command before the drive is touched.
      EXPECT_EQ(h.floppy.reads, readsBefore);
    } else {
      std::vector<uint8_t> second = readAll(h.home.path() / "WAVES" / c.replaced);
      ASSERT_EQ(second.size(), kDumpBytes);
      // Packed 55 55 55 unpacks to 0x5550, while the first dump starts with 0x1010.
      EXPECT_EQ(le16(second, 44), 0x5550);
    }
    if (c.replaced != "repair.wav") {
      EXPECT_EQ(readAll(h.dumpPath()), first);
    }
  }
}

// New name takes the first number no file has.
TEST(Dump, ANewNameSkipsTakenNumbers) {
  DumpHarness h;
  EXPECT_FALSE(h.runScript());
  const fs::path waves = h.home.path() / "WAVES";
  for (const char* name : {"repair.wav", "repair-2.wav", "repair-4.wav"}) {
    // One byte each, so a size of 1 afterwards proves the file was left alone. The stream does not
    // create directories, so WAVES must exist by now.
    std::ofstream(waves / name) << "x";
  }
  fs::create_symlink("gone", waves / "repair-3.wav");  // a dangling link is a taken name too
  h.console.type("z\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(fs::file_size(waves / "repair-5.wav"), kDumpBytes);
  EXPECT_EQ(fs::file_size(waves / "repair.wav"), 1u);
  EXPECT_EQ(h.row(23), messageRow("Wrote WAVES/repair-5.wav"));
}

TEST(Dump, AnUnreadableBlockIsSilenceAndTheFileKeepsItsLength) {
  DumpHarness h;
  EXPECT_FALSE(h.runScript());
  // The second block of bank A fails every try of its series; Ignore lets
  // it pass, while the buffer still holds the first block.
  h.floppy.failNext(diskstatus::kOk);
  // Outcomes are used up in order: one good read for the first block, then five failures for the
  // second. The earlier runScript keeps the harness's opening keys from consuming them.
  h.floppy.failNext(0x10, 5);
  h.console.type("z");
  h.console.extended(0x4D);  // Ignore at the bad-sector question
  h.console.key(0x0D);
  EXPECT_FALSE(h.runScript());
  std::vector<uint8_t> file = readAll(h.dumpPath());
  ASSERT_EQ(file.size(), kDumpBytes);
  EXPECT_EQ(le16(file, 44), expectedSample(h.floppy.disk, 0));
  // A block is 9 sectors, 4608 packed bytes or 3072 samples, so the second covers samples 3072 to
  // 6143. The check after the loop shows that the third block still lands at its own offset.
  for (size_t i = 3072; i < 2 * 3072; ++i) ASSERT_EQ(le16(file, 44 + 2 * i), 0) << "sample " << i;
  EXPECT_EQ(le16(file, 44 + 4 * 3072), expectedSample(h.floppy.disk, 2 * 3072));
  EXPECT_EQ(h.row(23),
            messageRow("Wrote WAVES/repair.wav; 1 of 144 blocks unreadable, written as silence"));
}

TEST(Dump, CancelAtTheInsertDiskPromptKeepsTheLastDump) {
  DumpHarness h;
  h.console.type("z");
  EXPECT_FALSE(h.runScript());
  std::vector<uint8_t> before = readAll(h.dumpPath());
  // Set only after a good dump exists. Replace is accepted before the reads fail, so the old file
  // survives only if it is not truncated until the new data is complete.
  h.floppy.failAlways(0x80);
  h.console.type("z");
  h.console.extended(0x4B);  // Replace
  h.console.key(0x0D);
  h.console.extended(0x4D);  // Cancel
  h.console.key(0x0D);
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(readAll(h.dumpPath()), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(h.home.path() / "WAVES"), {}), 1);
  EXPECT_NE(h.row(23).find("User Abort!!!"), std::string::npos);
}

TEST(Dump, ADriveWithoutASourceWritesNothing) {
  // The plain harness has neither the test disk nor the opening keys.
  AppHarness h;
  h.console.type("z");
  EXPECT_FALSE(h.runScript());
  EXPECT_FALSE(fs::exists(h.home.path() / "WAVES" / "repair.wav"));
  EXPECT_NE(h.row(23).find("No disk to dump"), std::string::npos);
  EXPECT_EQ(h.floppy.reads, 0);
}

TEST(Dump, AWavesDirectoryThatCannotTakeTheFileIsReported) {
  DumpHarness h;
  EXPECT_FALSE(h.runScript());
  // Removed after the first run, so the directory disappears under a running setup and the dump
  // has to report the failure on row 23.
  fs::remove_all(h.home.path() / "WAVES");
  h.console.type("z");
  EXPECT_FALSE(h.runScript());
  EXPECT_NE(h.row(23).find("Cannot create WAVES/repair.wav"), std::string::npos);
}

}  // namespace
}  // namespace tonarc::testing
