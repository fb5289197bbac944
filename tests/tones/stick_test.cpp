#include "tones/stick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "media/hfe_file.h"
#include "support/disk_builder.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"
#include "tones/emulator_config.h"
#include "volume/blank_disk.h"
#include "volume/format_volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;
using Status = StickReport::Status;

std::vector<uint8_t> testData(const std::string& name) {
  return ScratchDir::read(fs::path(TONARC_TEST_DATA) / "disks" / name);
}

const ImageOpener kOpen = [](const fs::path& path, Access access) {
  return openBlockSource(path, systemFileOps(), access);
};

// The index as a list of its files, so that a test sees what it was given.
class FileList final : public StickIndexFormat {
 public:
  std::string indexText(const std::vector<StickEntry>& entries) override {
    std::string out;
    for (const StickEntry& e : entries) out += e.file + "\n";
    return out;
  }
  std::string indexJson(const std::vector<StickEntry>& entries) override {
    return std::to_string(entries.size());
  }
};

class Warnings final : public StickProgress {
 public:
  void warning(const fs::path& subject, const std::string& message) override {
    said.push_back(subject.filename().string() + ": " + message);
  }
  std::vector<std::string> said;
};

// A folder of images to put on a stick, and the stick's folder beside it.
struct StickFolders {
  ScratchDir dir;
  fs::path in = dir / "in";
  fs::path stick = dir / "stick";
  StickFolders() {
    fs::create_directory(in);
    fs::create_directory(stick);
  }
  fs::path image(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return dir.write("in/" + name, bytes);
  }
  StickReport fill(StickRequest request, FileOps& ops = systemFileOps()) {
    request.folder = stick;
    FileList format;
    return fillStick(request, kOpen, ops, format, warnings);
  }
  // Every name in the stick's folder, hidden ones too, with its bytes.
  std::map<std::string, std::vector<uint8_t>> files() const {
    std::map<std::string, std::vector<uint8_t>> all;
    for (const auto& e : fs::directory_iterator(stick)) {
      all[e.path().filename().string()] = ScratchDir::read(e.path());
    }
    return all;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : files()) out.push_back(name);
    return out;
  }
  Warnings warnings;
};

std::vector<uint8_t> memoDisk(const std::vector<std::string>& memo) {
  return DiskBuilder().memo(memo).bytes();
}

std::vector<std::string> writtenNames(const StickReport& report) {
  std::vector<std::string> out;
  for (const StickFile& f : report.written) out.push_back(f.file);
  return out;
}

TEST(StickNames, TextBecomesAStemThatFatTakesAndTheEmulatorShows) {
  struct Case {
    std::string text;
    std::string stem;
  };
  const std::vector<Case> cases = {
      {"STRINGS", "STRINGS"},
      {"A/B\\C", "A_B_C"},           // no way out of the folder
      {"v1.2.old", "v1_2_old"},      // a dot would make a tag of the rest
      {"  PIANO   1  ", "PIANO 1"},  // blanks made one, none at the ends
      {"CAF\x82", "CAF_"},           // code page 437 e acute
      {"\xC3\xA9t\xC3\xA9", "_t_"},  // UTF-8: one '_' a character
      {"a*b?c<d>e|f:g\"h", "a_b_c_d_e_f_g_h"},
      {"X\tY\x01Z", "X Y Z"},
      {"\x01\x02 ", ""},
      {"CON", "CON_"},
      {"lpt1", "lpt1_"},
      {"COM10", "COM10"},
      {std::string(70, 'W'), std::string(60, 'W')},
      {std::string(59, 'W') + " X", std::string(59, 'W')},  // no blank left at the cut
  };
  for (const Case& c : cases) EXPECT_EQ(safeStickStem(c.text, 60), c.stem) << c.text;
}

TEST(StickNames, SlotFilesAreThePrefixAndFourDigits) {
  struct Case {
    std::string prefix;
    std::string name;
    std::optional<int> slot;
  };
  const std::vector<Case> cases = {
      {"DSKA", "DSKA0007.img", 7},  {"DSKA", "dska0012.HFE", 12},  {"DSKA", "DSKA9999", 9999},
      {"DSKA", "DSKA007.img", {}},  {"DSKA", "DSKA00070.img", {}}, {"DSKA", "DSKA0007.", {}},
      {"DSKA", "DSKB0001.img", {}}, {"", "0042.hfe", 42},          {"W30-", "W30-0003.img", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slotOfName(c.prefix, c.name), c.slot) << c.prefix << " " << c.name;
  }
  EXPECT_EQ(slotStem("DSKA", 7), "DSKA0007");
  EXPECT_EQ(slotPrefixProblem("DSKA"), std::nullopt);
  EXPECT_EQ(slotPrefixProblem(""), std::nullopt);
  for (std::string bad : {"ABCDEFGH", "A.B", "A B", "A/B", "\xC3\x84"}) {
    EXPECT_NE(slotPrefixProblem(bad), std::nullopt) << bad;
  }
}

TEST(StickNames, EmulatorConfigDifferencesAreThoseOfSectionsForUntaggedW30Images) {
  struct Case {
    std::string text;
    std::vector<std::string> differences;
  };
  const std::vector<Case> cases = {
      {w30EmulatorConfig(), {}},
      {"[::737280]\ncyls = 80\nheads = 2\nsecs = 9\nbps = 512\n", {}},
      {"[default]\nCYLS=0x50 # hex\nheads = 2\nsecs = 9\nbps = 512\nrate = 0\n", {}},
      // The emulator's Roland example: its sections are tagged or for other sizes.
      {"[os::737280]\ncyls = 80\nheads = 2\nsecs = 9\nbps = 512\ntracks = 0-79\n  interleave = 2\n"
       "[::1474560]\ncyls = 80\nheads = 2\nsecs = 18\nbps = 512\n",
       {}},
      {"[::737280]\ncyls = 80\nheads = 2\nsecs = 18\nbps = 256\nrate = 500\n",
       {"secs = 18", "bps = 256", "rate = 500"}},
      {"[]\ncyls = 80\nheads = 1\nsecs = 9\nmode = fm\nfile-layout = sequential\n",
       {"heads = 1", "mode = fm", "file-layout = sequential", "no bps"}},
      {"[::737280]\ncyls = 80\nheads = 2\nbps = 512\ntracks = 0-7\n  secs = 9\ntracks = 8-79\n"
       "  secs = 10\n",
       {"secs = 10"}},
      {"# nothing for these images\n[dsdd80::737280]\ncyls = 40\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(w30ConfigDifferences(c.text), c.differences) << c.text;
}

TEST(StickOperation, NamesByContentAreMadeSafeUniqueAndShort) {
  StickFolders f;
  DiskBuilder blankMemoTones;
  blankMemoTones.tone(0, "VIOLIN", 0, 0, 2).tone(1, "VIOLIN", 0, 2, 2).tone(2, "CELLO", 0, 4, 2);
  std::vector<std::string> blankMemo;
  for (const auto& line : blankDiskMemo()) blankMemo.emplace_back(line.data(), line.size());
  blankMemoTones.memo(blankMemo);
  // Six names of 8 and one of 6 fill the 60 characters before ".img".
  DiskBuilder manyTones;
  for (int slot = 0; slot < 6; ++slot) {
    manyTones.tone(slot, "TONE" + std::to_string(10 + slot) + "XY", 0, slot, 1);
  }
  manyTones.tone(6, "SHORT6", 0, 6, 1).tone(7, "LASTONE", 0, 7, 1);
  std::vector<uint8_t> unnamed = DiskBuilder().bytes();
  StickRequest request;
  request.naming = StickNaming::ByContent;
  request.images = {
      f.image("a.img", memoDisk({"STRINGS"})),
      f.image("b.img", memoDisk({"STRINGS"})),
      f.image("c.img", memoDisk({"strings"})),  // FAT compares names without case
      f.image("d.img", memoDisk({"A/B.C:D"})),
      f.image("e.img", memoDisk({"CAF\x82 2"})),
      f.image("f.img", memoDisk({"", "  VOL 2"})),
      f.image("g.img", memoDisk({"INDEX"})),  // the index's own name
      f.image("h.img", blankMemoTones.bytes()),
      f.image("i.img", manyTones.bytes()),
      f.image("j.img", manyTones.bytes()),
      f.image("my disk.v1.img", unnamed),
  };
  request.blanks = 2;
  StickReport report = f.fill(request);
  ASSERT_TRUE(report.done()) << report.problems.at(0).reason;
  const std::string tones = "TONE10XY TONE11XY TONE12XY TONE13XY TONE14XY TONE15XY SHORT6";
  const std::string cut = "TONE10XY TONE11XY TONE12XY TONE13XY TONE14XY TONE15XY SHOR-2";
  const std::vector<std::string> want = {
      "STRINGS.img",    "STRINGS-2.img", "strings-3.img",    "A_B_C_D.img",  "CAF_ 2.img",
      "VOL 2.img",      "INDEX-2.img",   "VIOLIN CELLO.img", tones + ".img", cut + ".img",
      "my disk_v1.img", "blank.img",     "blank-2.img"};
  EXPECT_EQ(writtenNames(report), want);
  EXPECT_EQ(want[8].size(), kLongestStickName);
  EXPECT_EQ(want[9].size(), kLongestStickName);
  // Each file holds what its image held.
  for (size_t k = 0; k < request.images.size(); ++k) {
    EXPECT_TRUE(ScratchDir::read(f.stick / want[k]) == ScratchDir::read(request.images[k])) << k;
  }
  EXPECT_TRUE(ScratchDir::read(f.stick / "blank.img") == blankImage());
  EXPECT_FALSE(report.written[0].slot.has_value());
}

TEST(StickOperation, ANameThatIsTakenIsRefusedReplacedOrNumbered) {
  StickFolders f;
  const std::vector<uint8_t> old = memoDisk({"OLD"});
  f.dir.write("stick/Strings.hfe", std::get<std::vector<uint8_t>>(hfeFromRaw(old)));
  f.dir.write("stick/notes.txt", {'n'});
  StickRequest request;
  request.naming = StickNaming::ByContent;
  const std::vector<uint8_t> strings = memoDisk({"STRINGS"});
  request.images = {f.image("s.img", strings)};

  const auto before = f.files();
  StickReport refused = f.fill(request);
  EXPECT_EQ(refused.status, Status::Refused);
  ASSERT_EQ(refused.problems.size(), 1u);
  EXPECT_EQ(refused.problems[0].subject, f.stick / "Strings.hfe");
  EXPECT_EQ(refused.problems[0].kind, StickProblem::Kind::Taken);
  EXPECT_EQ(f.files(), before) << "nothing written, not even the index";

  request.append = true;
  StickReport added = f.fill(request);
  ASSERT_TRUE(added.done());
  EXPECT_EQ(writtenNames(added), std::vector<std::string>{"STRINGS-2.img"});

  request.append = false;
  request.force = true;
  StickReport replaced = f.fill(request);
  ASSERT_TRUE(replaced.done());
  EXPECT_EQ(writtenNames(replaced), std::vector<std::string>{"STRINGS.img"});
  EXPECT_EQ(f.names(), (std::vector<std::string>{"IMG.CFG", "INDEX.TXT", "STRINGS-2.img",
                                                 "STRINGS.img", "index.json", "notes.txt"}))
      << "the HFE file of the same name is gone";
  EXPECT_EQ(
      ScratchDir::read(f.stick / "INDEX.TXT"),
      (std::vector<uint8_t>{'S', 'T', 'R', 'I', 'N', 'G', 'S', '.', 'i', 'm', 'g', '\n', 'S',
                            'T', 'R', 'I', 'N', 'G', 'S', '-', '2', '.', 'i', 'm', 'g',  '\n'}));
}

TEST(StickOperation, SlotsStartAtZeroOrAfterTheHighestAndAreNeverTakenUnasked) {
  StickFolders f;
  const std::vector<uint8_t> one = memoDisk({"ONE"});
  const std::vector<uint8_t> two = memoDisk({"TWO"});
  f.dir.write("stick/DSKA0000.img", two);
  f.dir.write("stick/dska0000.hfe", std::get<std::vector<uint8_t>>(hfeFromRaw(two)));
  f.dir.write("stick/DSKA0005.txt", {'t'});
  StickRequest request;
  request.images = {f.image("one.img", one)};

  StickReport refused = f.fill(request);
  EXPECT_EQ(refused.status, Status::Refused);
  ASSERT_EQ(refused.problems.size(), 1u);
  EXPECT_EQ(refused.problems[0].subject, f.stick / "DSKA0000.img");

  request.append = true;
  StickReport appended = f.fill(request);
  ASSERT_TRUE(appended.done());
  EXPECT_EQ(writtenNames(appended), std::vector<std::string>{"DSKA0006.img"});
  EXPECT_EQ(appended.written[0].slot, 6);

  // --force: slot 0 is the new image alone, in the format asked for.
  request.append = false;
  request.force = true;
  request.format = StickFormat::Hfe;
  StickReport forced = f.fill(request);
  ASSERT_TRUE(forced.done());
  EXPECT_EQ(writtenNames(forced), std::vector<std::string>{"DSKA0000.hfe"});
  EXPECT_FALSE(fs::exists(f.stick / "DSKA0000.img"));
  EXPECT_FALSE(fs::exists(f.stick / "dska0000.hfe"));
  EXPECT_TRUE(ScratchDir::read(f.stick / "DSKA0000.hfe") ==
              std::get<std::vector<uint8_t>>(hfeFromRaw(one)));
  std::vector<std::string> indexed;
  for (const StickEntry& e : forced.index) indexed.push_back(e.file);
  EXPECT_EQ(indexed, (std::vector<std::string>{"DSKA0000.hfe", "DSKA0006.img"}));
}

TEST(StickOperation, AReplacedFileThatALaterSlotReadsIsRefused) {
  StickFolders f;
  f.dir.write("stick/DSKA0000.img", memoDisk({"ZERO"}));
  f.dir.write("stick/DSKA0001.img", memoDisk({"ONE"}));
  StickRequest request;
  request.force = true;
  // Swapped: slot 0 would be written over before it is read for slot 1.
  request.images = {f.stick / "DSKA0001.img", f.stick / "DSKA0000.img"};
  const auto before = f.files();
  StickReport report = f.fill(request);
  EXPECT_EQ(report.status, Status::Refused);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].subject, f.stick / "DSKA0000.img");
  EXPECT_EQ(f.files(), before);
}

TEST(StickOperation, ImagesThatCannotBePutOnAStickRefuseTheRunWithNothingWritten) {
  StickFolders f;
  std::vector<uint8_t> dos(kDiskBytes);
  std::memcpy(dos.data(), "\xEB\x3C\x90MSDOS5.0", 11);
  StickRequest request;
  request.images = {
      f.image("good.img", memoDisk({"GOOD"})),
      f.image("dos.img", dos),
      f.image("s760.img", testData("s760-family-blank-1440k.img")),
      f.in / "missing.img",
      f.image("instrument.hfe", testData("w30-blank-from-instrument.hfe")),
  };
  request.format = StickFormat::Raw;
  request.blanks = 1;
  StickReport report = f.fill(request);
  EXPECT_EQ(report.status, Status::Refused);
  std::vector<std::string> said;
  for (const StickProblem& p : report.problems)
    said.push_back(p.subject.filename().string() + ": " + p.reason);
  EXPECT_EQ(said, (std::vector<std::string>{
                      "dos.img: not a W-30-family disk: its header names no W-30, S-550, S-500, "
                      "S-330, S-50 or S-10",
                      "s760.img: not a disk image: 1,474,560 bytes, an image has 737,280",
                      "missing.img: no such file",
                      "instrument.hfe: 26 sectors are missing or damaged (the first: sector 9): it "
                      "cannot be made a raw image as it is",
                  }));
  EXPECT_EQ(report.problems.back().kind, StickProblem::Kind::BadSectors);
  EXPECT_TRUE(f.files().empty());

  // The instrument's own blank, made raw as it could be read when asked.
  request.images = {request.images.back()};
  request.keepBadSectors = true;
  StickReport kept = f.fill(request);
  ASSERT_TRUE(kept.done());
  EXPECT_TRUE(ScratchDir::read(f.stick / "DSKA0000.img") ==
              testData("w30-blank-from-instrument.img"));
  ASSERT_EQ(f.warnings.said.size(), 1u);
  EXPECT_EQ(f.warnings.said[0],
            "instrument.hfe: 26 sectors are missing or damaged (the first: "
            "sector 9): written to DSKA0000.img as they could be read");
}

TEST(StickOperation, TheSlotsRunNoFurtherThanFourDigits) {
  StickFolders f;
  f.dir.write("stick/DSKA9998.img", memoDisk({"LAST"}));
  StickRequest request;
  request.append = true;
  request.blanks = 2;
  StickReport report = f.fill(request);
  EXPECT_EQ(report.status, Status::Refused);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].reason,
            "the slots would run past DSKA9999 (2 images from slot 9999)");
}

TEST(StickOperation, AFullStickInTheMiddleLeavesEveryEarlierSlotWholeAndNoPartialFile) {
  // A raw image, an HFE image, another raw image and a blank disk: slot
  // files, then IMG.CFG and the two index files.
  const std::vector<std::vector<uint8_t>> raws = {memoDisk({"ONE"}), memoDisk({"TWO"}),
                                                  memoDisk({"THREE"})};
  const std::vector<uint8_t> hfe = std::get<std::vector<uint8_t>>(hfeFromRaw(raws[1]));
  auto prepare = [&](StickFolders& f) {
    StickRequest request;
    request.images = {f.image("one.img", raws[0]), f.image("two.hfe", hfe),
                      f.image("three.img", raws[2])};
    request.blanks = 1;
    return request;
  };
  std::map<std::string, std::vector<uint8_t>> whole;
  int calls = 0;
  {
    StickFolders f;
    FaultyOps counting;
    ASSERT_TRUE(f.fill(prepare(f), counting).done());
    calls = counting.calls;
    whole = f.files();
  }
  const std::vector<std::string> slots = {"DSKA0000.img", "DSKA0001.hfe", "DSKA0002.img",
                                          "DSKA0003.img"};
  ASSERT_EQ(whole.size(), slots.size() + 3);
  ASSERT_GT(calls, 20);

  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    StickFolders f;
    FaultyOps failing(FaultyOps::Mode::FailAt, k, ENOSPC);
    StickReport report = f.fill(prepare(f), failing);
    const auto now = f.files();
    // The slots there are the first ones, and the run says so.
    size_t present = 0;
    while (present < slots.size() && now.count(slots[present])) ++present;
    EXPECT_EQ(report.written.size(), present);
    // No half-written file, under its name or a hidden one: every image and
    // IMG.CFG there is the whole one, and an index that was rewritten lists
    // the slots there.
    std::string listed;
    for (size_t s = 0; s < present; ++s) listed += slots[s] + "\n";
    for (const auto& [name, bytes] : now) {
      ASSERT_EQ(whole.count(name), 1u) << name;
      if (name == "INDEX.TXT") {
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), listed);
      } else if (name == "index.json") {
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::to_string(present));
      } else {
        EXPECT_TRUE(bytes == whole.at(name)) << name;
      }
    }
    if (report.done()) {
      EXPECT_EQ(present, slots.size());  // a failed flush of a folder, which undoes nothing
      continue;
    }
    EXPECT_EQ(report.status, Status::Failed);
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems[0].reason, "cannot write: No space left on device");
    if (present < slots.size()) {
      EXPECT_EQ(report.problems[0].subject, f.stick / slots[present]);
    }
  }
}

}  // namespace
}  // namespace tonarc::testing
