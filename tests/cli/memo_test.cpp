#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// A disk whose memo sector holds bytes around the memo that a save keeps.
std::vector<uint8_t> memoDisk() {
  DiskBuilder disk;
  disk.memo({"ONE", "", "THREE"});
  uint8_t* s = disk.sector(134).data();
  for (int i = 0; i < 51; ++i) s[i] = static_cast<uint8_t>(0xA0 + i);
  for (int i = 111; i < 512; ++i) s[i] = static_cast<uint8_t>(i);
  return disk.bytes();
}

TEST(CliMemo, ShowsTheFiveLines) {
  ScratchDir dir;
  dir.write("a.img", memoDisk());
  Cli cli;
  CliResult r = cli.run({"memo", (dir / "a.img").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ONE         \n            \nTHREE       \n            \n            \n");
}

TEST(CliMemo, SetWritesTheBytesTheMEditorSaves) {
  const std::vector<std::string> typed = {"HELLO", "MY W30", "x", "SOUNDS 1991", "END"};
  // M: each line typed and entered, the next one below, then Esc and Enter.
  AppHarness h;
  h.floppy.disk = memoDisk();
  h.console.type("d\rm");
  for (size_t k = 0; k < typed.size(); ++k) {
    if (k > 0) h.console.extended(scan::kDown);
    h.console.type("\r" + typed[k] + "\r");
  }
  h.console.type("\x1b\r");
  EXPECT_FALSE(h.runScript());

  ScratchDir dir;
  fs::path image = dir.write("a.img", memoDisk());
  Cli cli;
  std::vector<std::string> args = {"memo", image.string(), "--set"};
  args.insert(args.end(), typed.begin(), typed.end());
  CliResult r = cli.run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ScratchDir::read(image), h.floppy.disk);
  EXPECT_NE(h.floppy.disk, memoDisk());
}

TEST(CliMemo, AnEmptyLineIsBlank) {
  Cli cli;
  cli.memoryImage("a.img", memoDisk());
  CliResult r = cli.run({"memo", "a.img", "--set", "", "B", "", "", ""});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = unpackMemo(std::span<const uint8_t, kSectorBytes>(
      cli.memoryBytes("a.img").data() + 134 * kSectorBytes, kSectorBytes));
  EXPECT_EQ(std::string(lines[0].data(), 12), std::string(12, ' '));
  EXPECT_EQ(std::string(lines[1].data(), 12), "B           ");
}

TEST(CliMemo, RefusalsAndFailuresLeaveTheImageAsItWas) {
  struct Case {
    const char* what;
    std::vector<uint8_t> disk;
    std::vector<std::string> lines;
    int failRead = 0;
    int failWrite = 0;
    std::string message;
  };
  DiskBuilder s50;
  s50.header("S-50    ", "S-50 System Disk               ");
  const Case cases[] = {
      {"a line too long", memoDisk(), {"ABCDEFGHIJKLM", "", "", "", ""}, 0, 0,
       "memo line 1 is longer than 12 characters"},
      {"a character without a glyph", memoDisk(), {"", "", "\xe2\x82\xac", "", ""}, 0, 0,
       "memo line 3 holds a character the disk cannot store"},
      {"a disk without tones", s50.bytes(), {"A", "B", "C", "D", "E"}, 0, 0,
       "holds no tones (S-50 disk of another kind): tones are on W-30 and S-550 Sound & Song "
       "disks"},
      {"the memo sector unreadable", memoDisk(), {"A", "B", "C", "D", "E"}, 2, 0,
       "sector 134: Input/output error"},
      {"the memo sector unwritable", memoDisk(), {"A", "B", "C", "D", "E"}, 0, 1,
       "sector 134: Input/output error"},
  };
  for (const Case& c : cases) {
    Cli cli;
    MemoryBlocks& blocks = cli.memoryImage("a.img", c.disk);
    if (c.failRead) blocks.failRead(c.failRead);
    if (c.failWrite) blocks.failWrite(c.failWrite);
    std::vector<std::string> args = {"memo", "a.img", "--set"};
    args.insert(args.end(), c.lines.begin(), c.lines.end());
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, "tonarc: a.img: " + c.message + "\n") << c.what;
    EXPECT_EQ(cli.memoryBytes("a.img"), c.disk) << c.what;
  }
}

TEST(CliMemo, AWriteProtectedFloppyFailsWithoutAQuestion) {
  Cli cli;
  FakeDiskette& floppy = cli.floppy();
  floppy.disk = memoDisk();
  floppy.failNext(diskstatus::kOk, 2);  // header and memo read
  floppy.failAlways(diskstatus::kWriteProtected);
  CliResult r = cli.run({"memo", "/dev/fd0", "--set", "A", "B", "C", "D", "E"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: /dev/fd0: sector 134: write-protected disk\n");
  EXPECT_EQ(floppy.disk, memoDisk());
}

}  // namespace
}  // namespace tonarc::testing
