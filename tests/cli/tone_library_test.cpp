// copy and delete: tones with their samples, as C and Del move them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cli_support.h"
#include "media/files.h"
#include "support/disk_builder.h"
#include "support/fault_injection.h"
#include "support/screen_run.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// Three main tones in bank A with subtones, one in bank B, a tone of no units.
std::vector<uint8_t> libraryDisk() {
  static const std::vector<uint8_t> built = [] {
    DiskBuilder disk;
    disk.tone(3, "FIRST", 0, 0, 2)
        .tone(0, "SECOND", 0, 2, 3)
        .tone(7, "THIRD", 0, 5, 1)
        .tone(1, "SUB 2", 0, 2, 3, 0)
        .tone(8, "SUB 3", 0, 5, 1, 7)
        .tone(10, "SUB 1", 0, 0, 2, 3)
        .tone(12, "BANK B", 1, 0, 2)
        .tone(14, "EMPTY", 0, 6, 0)
        .addresses(0, 100, 30000, 2000)
        .addresses(1, 12000, 20000, 12000)
        .fillSamples(0, 0, 18, 4)
        .fillSamples(1, 0, 18, 5);
    return disk.bytes();
  }();
  return built;
}

TEST(CliDelete, WritesWhatDelWrites) {
  struct Case {
    std::vector<std::string> tones;
    int slot;            // the first slot the screen deletes
    const char* screen;  // the keys from there: Del, Yes, and on
  };
  const Case cases[] = {
      {{"FIRST"}, 3, "#>\r"},
      {{"SUB 1"}, 10, "#>\r"},
      {{"13"}, 12, "#>\r"},
      {{"EMPTY"}, 14, "#"},
      {{"4", "THIRD"}, 3, "#>\rvvvv#>\r"},
      {{"SECOND", "SUB 2"}, 0, "#>\r"},
      {{"SUB 2", "SECOND", "2"}, 0, "#>\r"},
  };
  for (const Case& c : cases) {
    ScreenRun screen(libraryDisk(), c.slot);
    screen.keys(c.screen);
    ASSERT_NE(screen.floppy.disk, libraryDisk()) << c.tones[0];

    ScratchDir dir;
    const std::string image = dir.write("lib.img", libraryDisk()).string();
    Cli cli;
    std::vector<std::string> args = {"delete", image};
    args.insert(args.end(), c.tones.begin(), c.tones.end());
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 0) << c.tones[0] << r.err;
    EXPECT_EQ(r.out + r.err, "") << c.tones[0];
    EXPECT_EQ(ScratchDir::read(image), screen.floppy.disk) << c.tones[0];
  }
}

TEST(CliDelete, EveryToneIsFoundBeforeTheFirstIsDeleted) {
  ScratchDir dir;
  const std::string image = dir.write("lib.img", libraryDisk()).string();
  struct Case {
    std::vector<std::string> tones;
    std::string err;
  };
  const Case cases[] = {
      {{"FIRST", "5"}, "slot 5 holds no tone"},
      {{"FIRST", "NOTHING"}, "no tone is named \"NOTHING\" (slots are numbered 1-32)"},
  };
  for (const Case& c : cases) {
    Cli cli;
    std::vector<std::string> args = {"delete", image};
    args.insert(args.end(), c.tones.begin(), c.tones.end());
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tonarc: " + image + ": " + c.err + "\n");
    EXPECT_EQ(ScratchDir::read(image), libraryDisk());
  }
  // Held by another program: busy, and nothing read.
  auto held = ImageFile::open(image);
  ASSERT_TRUE(std::holds_alternative<ImageFile>(held));
  Cli cli;
  CliResult r = cli.run({"delete", image, "FIRST"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + image + ": image is busy: another program has it open\n");
}

TEST(CliDelete, EveryTransferFailingInTurnFailsTheCommandAndNamesItsSector) {
  TransferCount count;
  {
    Cli cli;
    MemoryBlocks& blocks = cli.memoryImage("lib.img", libraryDisk());
    ASSERT_EQ(cli.run({"delete", "lib.img", "FIRST"}).status, 0);
    count = transfersOf(blocks);
  }
  ASSERT_GT(count.writes, 4);
  for (const Fault& fault : everyFault(count)) {
    Cli cli;
    MemoryBlocks& blocks = cli.memoryImage("lib.img", libraryDisk());
    fault.injectInto(blocks);
    CliResult r = cli.run({"delete", "lib.img", "FIRST"});
    EXPECT_EQ(r.status, 1) << fault.label();
    EXPECT_EQ(r.err.rfind("tonarc: lib.img: sector ", 0), 0u) << fault.label() << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// The source on the floppy of drive 1 with the bar on `slot`, the target in
// drive 2 with its bar on its first free slot; C and the answers.
std::vector<uint8_t> copiedByC(const std::vector<uint8_t>& source, int slot,
                               const std::vector<uint8_t>& target, int targetSlot,
                               const std::string& answers) {
  ScreenRun screen(source, slot);
  screen.imageInDrive2(target, targetSlot);
  screen.keys("c" + answers);
  return screen.drive2Image();
}

std::vector<uint8_t> sourceDisk() {
  static const std::vector<uint8_t> built = [] {
    DiskBuilder disk;
    disk.tone(0, "OTHER", 1, 0, 4)
        .tone(2, "MAIN", 1, 4, 3)
        .addresses(2, 10, 36000, 500)
        .tone(6, "SUB A", 1, 4, 3, 2)
        .addresses(6, 12000, 20000, 12000)
        .tone(9, "SUB B", 1, 4, 3, 2)
        .addresses(9, 20001, 36000, 25000)
        .tone(11, "BIG", 0, 0, 5)
        .addresses(11, 0, 5 * 12288 - 1, 4 * 12288)
        .fillSamples(0, 0, 5, 2)
        .fillSamples(1, 0, 18, 7);
    return disk.bytes();
  }();
  return built;
}

std::vector<uint8_t> targetDisk(const std::function<void(DiskBuilder&)>& more = {}) {
  static const std::vector<uint8_t> samples = DiskBuilder().fillSamples(0, 0, 18, 8).bytes();
  DiskBuilder disk;
  disk.bytes() = samples;
  if (more) more(disk);
  return disk.bytes();
}

TEST(CliCopy, WritesWhatCWrites) {
  auto bankAMostlyFull = [](DiskBuilder& d) { d.tone(0, "FULL A", 0, 0, 16); };
  auto nearlyFull = [](DiskBuilder& d) {
    d.tone(0, "FULL A", 0, 0, 18).tone(1, "MOST B", 1, 0, 16);
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after SOURCE TONE... TARGET
    std::vector<std::string> tones;
    std::vector<uint8_t> target;
    int slot, targetSlot;
    const char* answers;
  };
  const Case cases[] = {
      {"all, with the subtones", {}, {"MAIN"}, targetDisk(), 2, 0, "\r\r"},
      {"into bank B", {"--bank", "b"}, {"3"}, targetDisk(), 2, 0, "\r>\r"},
      {"a subtone", {}, {"SUB A"}, targetDisk(), 6, 0, "\r"},
      {"the tone's own range", {"--part", "10", "36000"}, {"MAIN"}, targetDisk(), 2, 0, ">\r\r"},
      {"a subtone's range given",
       {"--part", "12000", "20000"},
       {"SUB A"},
       targetDisk(),
       6,
       0,
       "\r"},
      {"the bank it fits in", {}, {"MAIN"}, targetDisk(bankAMostlyFull), 2, 1, "\r>\r"},
      {"cut to the room left", {"--cut"}, {"BIG"}, targetDisk(nearlyFull), 11, 2, "\r\r"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> want =
        copiedByC(sourceDisk(), c.slot, c.target, c.targetSlot, c.answers);
    ASSERT_NE(want, c.target) << c.what;

    ScratchDir dir;
    const std::string source = dir.write("source.img", sourceDisk()).string();
    const std::string target = dir.write("target.img", c.target).string();
    std::vector<std::string> args = {"copy", source};
    args.insert(args.end(), c.tones.begin(), c.tones.end());
    args.push_back(target);
    args.insert(args.end(), c.args.begin(), c.args.end());
    Cli cli;
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_TRUE(ScratchDir::read(target) == want) << c.what;
    EXPECT_EQ(ScratchDir::read(source), sourceDisk()) << c.what;
  }
}

TEST(CliCopy, ListsTheTonesItMade) {
  ScratchDir dir;
  const std::string source = dir.write("source.img", sourceDisk()).string();
  const std::string target = dir.write("target.img", targetDisk()).string();
  Cli cli;
  CliResult r = cli.run({"copy", source, "MAIN", "OTHER", target});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "slot  name   bank  first  units  subtone of   rate  start    end   loop  loop mode\n"
            "   1  MAIN   A         0      3           -  30kHz     10  36000    500  One Shot\n"
            "   2  SUB A  A         0      3           1  30kHz  12000  20000  12000  One Shot\n"
            "   3  SUB B  A         0      3           1  30kHz  20001  36000  25000  One Shot\n"
            "   4  OTHER  A         3      4           -  30kHz      0      0      0  One Shot\n");
}

TEST(CliCopy, RefusalsLeaveTheTargetAsItWas) {
  auto full = [](DiskBuilder& d) { d.tone(0, "FULL A", 0, 0, 18).tone(1, "FULL B", 1, 0, 18); };
  auto nearlyFull = [](DiskBuilder& d) {
    d.tone(0, "FULL A", 0, 0, 17).tone(1, "MOST B", 1, 0, 16);
  };
  auto bankAFull = [](DiskBuilder& d) { d.tone(0, "FULL A", 0, 0, 18); };
  auto fiveFree = [](DiskBuilder& d) { d.tone(0, "FULL A", 0, 0, 18).tone(1, "MOST B", 1, 0, 13); };
  auto slotsTaken = [](DiskBuilder& d) {
    for (int s = 0; s < 30; ++s) d.tone(s, "T", 1, 17, 0);
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;  // SOURCE, TONE..., TARGET are source.img, these, target.img
    std::vector<uint8_t> target;
    int status;
    std::string err;  // after "tonarc: "
  };
  const Case cases[] = {
      {"too big for either bank",
       {"BIG"},
       targetDisk(nearlyFull),
       1,
       "target.img: slot 12 (BIG) takes 5 units, bank B has 2 free, bank A 1 (--cut keeps what "
       "fits)"},
      {"too big for the bank given",
       {"BIG", "--bank", "A"},
       targetDisk(nearlyFull),
       1,
       "target.img: slot 12 (BIG) takes 5 units, bank A has 1 free (--cut keeps what fits)"},
      {"the bank given is full",
       {"BIG", "--bank", "A"},
       targetDisk(bankAFull),
       1,
       "target.img: bank A is full"},
      {"no free unit", {"MAIN"}, targetDisk(full), 1, "target.img: no free unit in either bank"},
      {"no slots for the subtones",
       {"MAIN"},
       targetDisk(slotsTaken),
       1,
       "target.img: slot 3 (MAIN) with its subtones needs 3 free slots, the disk has 2"},
      {"the second tone does not fit",
       {"OTHER", "BIG"},
       targetDisk(fiveFree),
       1,
       "target.img: slot 12 (BIG) takes 5 units, bank B has 1 free, bank A 0 (--cut keeps what "
       "fits)"},
      {"a range the wrong way round",
       {"MAIN", "--part", "500", "400"},
       targetDisk(),
       1,
       "source.img: --part 500 400: END must lie above START"},
      {"--part of two tones",
       {"MAIN", "OTHER", "--part", "0", "400"},
       targetDisk(),
       2,
       "--part takes one TONE (try 'tonarc copy --help')"},
      {"a name not unique",
       {"SUB"},
       targetDisk(),
       1,
       "source.img: no tone is named \"SUB\" (slots are numbered 1-32)"},
      {"too few arguments",
       {},
       targetDisk(),
       2,
       "SOURCE TONE... TARGET takes at least 3 values, not 2 (try 'tonarc copy --help')"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string source = dir.write("source.img", sourceDisk()).string();
    const std::string target = dir.write("target.img", c.target).string();
    std::vector<std::string> args = {"copy", source};
    auto option = std::find_if(c.args.begin(), c.args.end(),
                               [](const std::string& a) { return a.rfind("--", 0) == 0; });
    args.insert(args.end(), c.args.begin(), option);
    args.push_back(target);
    args.insert(args.end(), option, c.args.end());
    std::string err = c.err;
    for (auto [name, path] : {std::pair{"source.img", source}, std::pair{"target.img", target}}) {
      if (err.rfind(name, 0) == 0) err = path + err.substr(std::string(name).size());
    }
    Cli cli;
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, "tonarc: " + err + "\n") << c.what;
    EXPECT_EQ(ScratchDir::read(target), c.target) << c.what;
    EXPECT_EQ(ScratchDir::read(source), sourceDisk()) << c.what;
  }

  ScratchDir dir;
  const std::string image = dir.write("source.img", sourceDisk()).string();
  Cli cli;
  CliResult r = cli.run({"copy", image, "MAIN", image});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + image + ": is SOURCE itself: tones are copied to another disk\n");
}

TEST(CliCopy, EveryReadOfTheSourceAndWriteOfTheTargetFailingNamesItsDisk) {
  TransferCount sourceCount, targetCount;
  {
    Cli cli;
    MemoryBlocks& s = cli.memoryImage("s.img", sourceDisk());
    MemoryBlocks& t = cli.memoryImage("t.img", targetDisk());
    ASSERT_EQ(cli.run({"copy", "s.img", "OTHER", "t.img"}).status, 0);
    sourceCount = transfersOf(s);
    targetCount = transfersOf(t);
  }
  std::vector<std::pair<bool, Fault>> faults;  // on the source, else the target
  for (const Fault& f : everyFault({sourceCount.reads, 0})) faults.push_back({true, f});
  for (const Fault& f : everyFault(targetCount)) faults.push_back({false, f});
  for (const auto& [onSource, fault] : faults) {
    Cli cli;
    MemoryBlocks& s = cli.memoryImage("s.img", sourceDisk());
    MemoryBlocks& t = cli.memoryImage("t.img", targetDisk());
    fault.injectInto(onSource ? s : t);
    CliResult r = cli.run({"copy", "s.img", "OTHER", "t.img"});
    const std::string what = (onSource ? "source " : "target ") + fault.label();
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(
        r.err.rfind(std::string("tonarc: ") + (onSource ? "s.img" : "t.img") + ": sector ", 0), 0u)
        << what << ": " << r.err;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(cli.memoryBytes("s.img"), sourceDisk()) << what;
  }
}

}  // namespace
}  // namespace tonarc::testing
