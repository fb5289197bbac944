#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <iterator>

#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "support/wave_bytes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// The floppy holds the disk; the bar is on `slot` (0-15).
struct ExportHarness : AppHarness {
  explicit ExportHarness(DiskBuilder& disk, int slot) {
    floppy.disk = disk.bytes();
    console.type("d\r");
    for (int k = 0; k < slot; ++k) console.extended(0x50);
    EXPECT_FALSE(runScript());
    writesBefore = floppy.writes;
  }
  fs::path waves() const { return home.path() / "WAVES"; }
  std::vector<uint8_t> file(const std::string& name) const { return ScratchDir::read(waves() / name); }
  int writesBefore = 0;
};

// Every byte of the exported layout but the samples.
void expectExportLayout(const std::vector<uint8_t>& f, uint32_t d, uint32_t rate, uint32_t loopStart,
                        uint32_t loopEnd) {
  ASSERT_EQ(f.size(), 159u + d);
  std::vector<uint8_t> want;
  putTag(want, "RIFF");
  put32(want, d + 151);
  putTag(want, "WAVE");
  putTag(want, "fmt ");
  for (uint32_t v : {16u}) put32(want, v);
  put16(want, 1);
  put16(want, 1);
  put32(want, rate);
  put32(want, 2 * rate);
  put16(want, 2);
  put16(want, 16);
  putTag(want, "data");
  put32(want, d);
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 44), want);

  std::vector<uint8_t> tail;
  putTag(tail, "smpl");
  for (uint32_t v : {60u, 0u, 0u, 45351u, 60u, 0u, 0u, 0u, 1u, 0u, 255u, 0u, loopStart, loopEnd, 0u, 0u})
    put32(tail, v);
  putTag(tail, "LIST");
  put32(tail, 39);
  putTag(tail, "INFO");
  putTag(tail, "ICMT");
  put32(tail, 27);
  std::string comment = "Converted with TONARC V3.5";
  tail.insert(tail.end(), comment.begin(), comment.end());
  tail.push_back(0);
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 44 + d, f.end()), tail);
}

// The exported samples equal the disk's samples from address `first` of the area.
void expectSamples(const std::vector<uint8_t>& f, const std::vector<uint8_t>& disk, int bank,
                   int firstUnit, uint32_t first, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    ASSERT_EQ(get16(f, 44 + 2 * k), diskSample(disk, bank, firstUnit, first + k)) << "sample " << k;
  }
}

TEST(PutTone, AllWritesTheWholeAreaOfAMainTone) {
  DiskBuilder disk;
  disk.noisySamples().tone(0, "OTHER", 0, 0, 2).tone(1, "PIANO", 0, 2, 3).addresses(1, 100, 30000, 2000);
  ExportHarness h(disk, 1);
  h.console.type("p");
  h.console.snapshot();
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.console.snapshots()[0].rowText(23).substr(1, 63),
            "Want you copy all tone with subtones or only this part of tone?");

  auto f = h.file("PIANO.wav");
  ASSERT_EQ(f.size(), 73887u);
  expectExportLayout(f, 73728, 30000, 2000, 30000);
  expectSamples(f, disk.bytes(), 0, 2, 0, 36864);  // sectors 216-323
  EXPECT_EQ(h.floppy.writes, h.writesBefore);
  EXPECT_EQ(h.row(23), messageRow("Wrote WAVES/PIANO.wav and WAVES/PIANO.ton"));

  auto ton = h.file("PIANO.ton");
  ASSERT_EQ(ton.size(), 134u);
  EXPECT_EQ(std::string(ton.begin(), ton.begin() + 4), "RTON");
  EXPECT_EQ(get16(ton, 4), 3);
  EXPECT_EQ(std::memcmp(ton.data() + 6, disk.toneBlock(1), 128), 0);
}

TEST(PutTone, ToneWritesTheOwnRange) {
  DiskBuilder disk;
  disk.noisySamples(7).tone(0, "OTHER", 0, 0, 2).tone(1, "PIANO", 0, 2, 3).addresses(1, 0, 5000, 1200);
  ExportHarness h(disk, 1);
  h.console.type("p");
  h.console.extended(0x4D);
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  auto f = h.file("PIANO.wav");
  expectExportLayout(f, 10000, 30000, 1200, 5000);
  // From sector 216: the first block whole and 1928 samples of the second.
  expectSamples(f, disk.bytes(), 0, 2, 0, 5000);
}

TEST(PutTone, ASubtoneIsNotAskedAndExportsItsRangeWithItsMainTonesParameters) {
  DiskBuilder disk;
  disk.noisySamples(3)
      .tone(0, "MAIN", 1, 4, 2)
      .addresses(0, 0, 20000, 0)
      .blockByte(0, tone::kOutLevel, 99)
      .tone(2, "SUB", 1, 4, 2, 0, 1)
      .addresses(2, 3000, 3200, 3100);
  ExportHarness h(disk, 2);
  h.console.type("p");
  EXPECT_FALSE(h.runScript());
  auto f = h.file("SUB.wav");
  expectExportLayout(f, 400, 15000, 100, 200);
  expectSamples(f, disk.bytes(), 1, 4, 3000, 200);  // index 3000 of the first block on
  auto ton = h.file("SUB.ton");
  ASSERT_EQ(ton.size(), 134u);
  EXPECT_EQ(get16(ton, 4), 2);
  EXPECT_EQ(std::memcmp(ton.data() + 6, disk.toneBlock(0), 128), 0);
}

TEST(PutTone, FileNamesFromToneNames) {
  struct Case {
    std::string name;  // 8 bytes
    std::string file;
  };
  const Case cases[] = {
      {"A.B  C  ", "A_BC"},
      {"        ", "nameless"},
      {"../x/y  ", "___x_y"},
      {"a\"b'c\\d{", "a_b_c_d"},
      {std::string("AB\0CD~\x7f\x01", 8), "ABCD"},
      {"\x8e" "BC     ", "\xc3\x84" "BC"},  // code page 437 A umlaut, as UTF-8
  };
  for (const Case& c : cases) {
    DiskBuilder disk;
    disk.tone(0, "X", 0, 0, 1).addresses(0, 0, 10, 0);
    for (int i = 0; i < 8; ++i) disk.blockByte(0, i, static_cast<uint8_t>(c.name[i]));
    ExportHarness h(disk, 0);
    h.console.type("p\r");
    EXPECT_FALSE(h.runScript());
    EXPECT_TRUE(fs::exists(h.waves() / (c.file + ".wav"))) << c.file;
    EXPECT_TRUE(fs::exists(h.waves() / (c.file + ".ton"))) << c.file;
    size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(h.home.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 2u) << c.file;
  }
}

TEST(PutTone, OddRangesGiveValidFiles) {
  struct Case {
    const char* what;
    int firstUnit, unitCount;
    uint32_t start, end, loop;
    uint8_t rateCode;
    bool all;
    uint32_t samples, loopStart, loopEnd, rate;
  };
  const Case cases[] = {
      {"end below start", 0, 1, 500, 400, 450, 0, false, 0, 0, 0, 30000},
      {"end equal to start", 0, 1, 500, 500, 500, 0, false, 0, 0, 0, 30000},
      {"loop before start", 0, 1, 500, 600, 10, 0, false, 100, 0, 100, 30000},
      {"range past the bank", 16, 2, 20000, 30000, 25000, 0, false, 4576, 4576, 4576, 30000},
      {"start past the bank", 17, 1, 20000, 30000, 25000, 0, false, 0, 0, 0, 30000},
      {"area past the bank", 17, 3, 0, 100, 50, 0, true, 12288, 50, 100, 30000},
      {"rate code 7", 0, 1, 0, 10, 5, 7, false, 10, 5, 10, 15000},
  };
  for (const Case& c : cases) {
    DiskBuilder disk;
    disk.noisySamples(5).tone(0, "ODD", 0, c.firstUnit, c.unitCount, -1, c.rateCode)
        .addresses(0, c.start, c.end, c.loop);
    ExportHarness h(disk, 0);
    h.console.type("p");
    if (!c.all) h.console.extended(0x4D);
    h.console.type("\r");
    EXPECT_FALSE(h.runScript());
    auto f = h.file("ODD.wav");
    SCOPED_TRACE(c.what);
    expectExportLayout(f, 2 * c.samples, c.rate, c.loopStart, c.loopEnd);
    expectSamples(f, disk.bytes(), 0, c.firstUnit, c.all ? 0 : c.start, c.samples);
  }
}

TEST(PutTone, AnUnreadableBlockIsWrittenAsSilence) {
  DiskBuilder disk;
  disk.noisySamples(9).tone(0, "BAD", 0, 0, 1).addresses(0, 0, 6144, 0);
  ExportHarness h(disk, 0);
  h.floppy.failNext(diskstatus::kBadCrc, 5);
  h.console.type("p");
  h.console.extended(0x4D);  // Tone
  h.console.type("\r");
  h.console.extended(0x4D);  // Ignore
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  auto f = h.file("BAD.wav");
  expectExportLayout(f, 12288, 30000, 0, 6144);
  for (uint32_t k = 0; k < 3072; ++k) ASSERT_EQ(get16(f, 44 + 2 * k), 0) << k;
  for (uint32_t k = 3072; k < 6144; ++k)
    ASSERT_EQ(get16(f, 44 + 2 * k), diskSample(disk.bytes(), 0, 0, k)) << k;
}

// A missing disk answered with Cancel gives the export up at once: no more
// questions, no file of silence in place of the one exported before.
TEST(PutTone, CancelAtTheInsertDiskPromptKeepsTheEarlierExport) {
  DiskBuilder disk;
  disk.noisySamples(4).tone(0, "PIANO", 0, 0, 3).addresses(0, 0, 30000, 100);
  ExportHarness h(disk, 0);
  h.console.type("p\r");  // All
  EXPECT_FALSE(h.runScript());
  const auto wave = h.file("PIANO.wav");
  const auto ton = h.file("PIANO.ton");
  ASSERT_EQ(wave.size(), 159u + 3 * 24576);

  h.floppy.failAlways(0x80);
  const int readsBefore = h.floppy.reads;
  h.console.type("p\r");
  h.console.extended(0x4B);  // Replace
  h.console.type("\r");
  h.console.extended(0x4D);  // Cancel
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.floppy.reads - readsBefore, 5);  // one series of tries, one question
  EXPECT_EQ(h.row(23).substr(1, 13), "User Abort!!!");
  EXPECT_EQ(h.file("PIANO.wav"), wave);
  EXPECT_EQ(h.file("PIANO.ton"), ton);
  EXPECT_EQ(std::distance(fs::directory_iterator(h.waves()), {}), 2);
}

TEST(PutTone, DoesNothingForAFreeSlotNoDiskOrEsc) {
  {
    DiskBuilder disk;
    ExportHarness h(disk, 3);
    h.console.type("p");
    EXPECT_FALSE(h.runScript());
    EXPECT_TRUE(fs::is_empty(h.waves()));
  }
  {
    AppHarness h;
    h.console.type("p");
    EXPECT_FALSE(h.runScript());
    EXPECT_TRUE(fs::is_empty(h.home.path() / "WAVES"));
  }
  {
    DiskBuilder disk;
    disk.tone(0, "MAIN", 0, 0, 1);
    ExportHarness h(disk, 0);
    h.console.type("p\x1b");
    EXPECT_FALSE(h.runScript());
    EXPECT_TRUE(fs::is_empty(h.waves()));
  }
}

TEST(PutTone, FilesThatCannotBeMade) {
  DiskBuilder disk;
  disk.tone(0, "BLOCKED", 0, 0, 1).addresses(0, 0, 10, 0);
  {
    // No WAVE file: the tone file is still written, and "Bad Sektor !!!"
    // stays, so the missing WAVE does not pass unnoticed.
    ExportHarness h(disk, 0);
    fs::create_directory(h.waves() / "BLOCKED.wav");
    h.console.type("p\r");
    h.console.extended(0x4B);  // Replace
    h.console.type("\r");
    EXPECT_FALSE(h.runScript());
    EXPECT_TRUE(fs::is_directory(h.waves() / "BLOCKED.wav"));
    EXPECT_EQ(h.file("BLOCKED.ton").size(), 134u);
    EXPECT_EQ(h.row(23), messageRow("Bad Sektor !!! WAVES/BLOCKED.wav: cannot write: Is a directory"));
    EXPECT_EQ(h.cell(23, 1).attr, 0x8C);
    EXPECT_EQ(std::distance(fs::directory_iterator(h.waves()), {}), 2);
  }
  {
    // No tone file: "Bad Sektor !!!" stays.
    ExportHarness h(disk, 0);
    fs::create_directory(h.waves() / "BLOCKED.ton");
    h.console.type("p");
    h.console.extended(0x4D);
    h.console.type("\r");
    h.console.extended(0x4B);  // Replace
    h.console.type("\r");
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(h.file("BLOCKED.wav").size(), 159u + 20);
    EXPECT_EQ(h.row(23), messageRow("Bad Sektor !!! WAVES/BLOCKED.ton: cannot write: Is a directory"));
    EXPECT_EQ(h.cell(23, 1).attr, 0x8C);
  }
}

// The names in WAVES, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file of the tone's name is asked about once for the pair: Enter writes
// both under the first number free for both, Replace writes over them,
// Cancel and Esc keep them and read nothing.
TEST(PutTone, AnExistingNameIsAskedAboutBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::vector<std::string> existing;  // each holds "old"
    std::string asked;                  // the file the question names
    std::vector<uint8_t> arrows;        // then Enter, or Esc when escape
    bool escape;
    std::string wave, ton;  // the files written; none when kept
  };
  const Case cases[] = {
      {"Enter: a new name", {"PIANO.wav", "PIANO.ton"}, "PIANO.wav", {}, false, "PIANO-2.wav",
       "PIANO-2.ton"},
      {"only the tone file there", {"PIANO.ton"}, "PIANO.ton", {}, false, "PIANO-2.wav", "PIANO-2.ton"},
      {"a number free for both", {"PIANO.wav", "PIANO-2.ton", "PIANO-3.wav"}, "PIANO.wav", {}, false,
       "PIANO-4.wav", "PIANO-4.ton"},
      {"Replace", {"PIANO.wav", "PIANO.ton"}, "PIANO.wav", {scan::kLeft}, false, "PIANO.wav",
       "PIANO.ton"},
      {"Cancel", {"PIANO.wav", "PIANO.ton"}, "PIANO.wav", {scan::kRight}, false, "", ""},
      {"Esc", {"PIANO.wav"}, "PIANO.wav", {}, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskBuilder disk;
    disk.noisySamples(2).tone(0, "PIANO", 0, 0, 1).addresses(0, 0, 100, 0);
    ExportHarness h(disk, 0);
    for (const std::string& name : c.existing) std::ofstream(h.waves() / name) << "old";
    const int readsBefore = h.floppy.reads;
    h.console.type("p\r");  // All
    h.console.snapshot();
    for (uint8_t arrow : c.arrows) h.console.extended(arrow);
    h.console.key(c.escape ? keys::kEsc : keys::kEnter);
    EXPECT_FALSE(h.runScript());

    EXPECT_EQ(h.console.snapshots().at(0).rowText(23),
              messageRow("WAVES/" + c.asked + " exists: Replace, New name or Cancel?"));
    std::vector<std::string> want = c.existing;
    for (const std::string& name : {c.wave, c.ton}) {
      if (!name.empty() && std::find(want.begin(), want.end(), name) == want.end()) want.push_back(name);
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(namesIn(h.waves()), want);
    for (const std::string& name : c.existing) {
      if (name == c.wave || name == c.ton) continue;
      EXPECT_EQ(h.file(name), (std::vector<uint8_t>{'o', 'l', 'd'})) << name;
    }
    if (c.wave.empty()) {
      EXPECT_EQ(h.floppy.reads, readsBefore);
      EXPECT_EQ(h.row(23), messageRow(messageText(1)));
    } else {
      EXPECT_EQ(h.file(c.wave).size(), 159u + 24576);  // one unit, All
      EXPECT_EQ(h.file(c.ton).size(), 134u);
      EXPECT_EQ(h.row(23), messageRow("Wrote WAVES/" + c.wave + " and WAVES/" + c.ton));
    }
  }
}

// Two tones of one name no longer write over each other's files.
TEST(PutTone, TwoTonesOfOneNameKeepTheirOwnFiles) {
  DiskBuilder disk;
  disk.noisySamples(6).tone(0, "TWIN", 0, 0, 1).addresses(0, 0, 100, 0);
  disk.tone(1, "TWIN", 1, 0, 1).addresses(1, 0, 200, 0);
  ExportHarness h(disk, 0);
  h.console.type("p\r");
  h.console.extended(scan::kDown);
  h.console.type("p\r\r");  // All, then New name
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(namesIn(h.waves()), (std::vector<std::string>{"TWIN-2.ton", "TWIN-2.wav", "TWIN.ton", "TWIN.wav"}));
  expectSamples(h.file("TWIN.wav"), disk.bytes(), 0, 0, 0, 100);
  expectSamples(h.file("TWIN-2.wav"), disk.bytes(), 1, 0, 0, 200);
  EXPECT_EQ(std::memcmp(h.file("TWIN.ton").data() + 6, disk.toneBlock(0), 128), 0);
  EXPECT_EQ(std::memcmp(h.file("TWIN-2.ton").data() + 6, disk.toneBlock(1), 128), 0);
}

}  // namespace
}  // namespace tonarc::testing
