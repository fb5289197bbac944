// Ins on the headless console: scripted keys in, the disk's tone blocks and
// packed samples out, byte by byte.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "terminal/cp437.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "support/wave_bytes.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kDown = 0x50, kRight = 0x4D, kIns = 0x52;

// Columns [col, col + width) of a row of a snapshot, as UTF-8.
std::string textOf(const CellScreen& screen, int row, int col, int width) {
  std::string bytes;
  for (int c = col; c < col + width; ++c) bytes += static_cast<char>(screen.at(row, c).ch);
  return utf8FromCp437(bytes);
}

// The 12-bit word a PCM sample keeps on the disk.
uint16_t word(int16_t pcm) { return static_cast<uint16_t>(pcm) & 0xFFF0; }

std::vector<int16_t> ramp(int count, int tag) {
  std::vector<int16_t> s;
  for (int i = 0; i < count; ++i)
    s.push_back(static_cast<int16_t>((i * 97 + tag * 4099) % 65536 - 32768));
  return s;
}

// The floppy in drive 1, `slot` selected.
struct ImportHarness : AppHarness {
  explicit ImportHarness(DiskBuilder& disk, int slot = 0) {
    floppy.disk = disk.bytes();
    console.type("d\r");
    if (slot >= 16) {
      console.extended(kRight);
      slot -= 16;
    }
    for (int k = 0; k < slot; ++k) console.extended(kDown);
    EXPECT_FALSE(runScript());
    before = floppy.disk;
    writesBefore = floppy.writes;
    screenBefore = console.screen();
  }
  fs::path waves() const { return home.path() / "WAVES"; }
  void wave(const std::string& name, const std::vector<uint8_t>& bytes) const {
    home.write("WAVES/" + name, bytes);
  }
  void fixture(const std::string& name) const {
    fs::create_symlink(fs::path(TONARC_TEST_DATA) / "wav" / name, waves() / name);
  }
  // Ins, then keys: '>' is Right, 'v' Down, '@' a snapshot, the rest as typed.
  void ins(std::string_view keys) {
    console.extended(kIns);
    for (char k : keys) {
      if (k == '>') {
        console.extended(kRight);
      } else if (k == 'v') {
        console.extended(kDown);
      } else if (k == '@') {
        console.snapshot();
      } else {
        console.key(static_cast<uint8_t>(k));
      }
    }
    EXPECT_FALSE(runScript());
  }
  const uint8_t* block(int slot) const {
    return floppy.disk.data() + sectors::kToneParameterArea * 512 + slot * 128;
  }
  const uint8_t* entry(int slot) const {
    return floppy.disk.data() + sectors::kToneDirectory * 512 + slot * 16;
  }
  uint16_t sample(int bank, int firstUnit, uint32_t a) const {
    return diskSample(floppy.disk, bank, firstUnit, a);
  }
  // Nothing reached the disk, and the drive's buffers still hold what it holds.
  void expectNothingWritten() const {
    EXPECT_EQ(floppy.writes, writesBefore);
    EXPECT_TRUE(floppy.disk == before);
    const Panel& drive = const_cast<App&>(app).drives().drive1();
    EXPECT_EQ(std::memcmp(drive.volume->toneAreaBuffer.data(), block(0), drive.volume->toneAreaBuffer.size()), 0);
    EXPECT_EQ(std::memcmp(drive.volume->directoryBuffer.data(), entry(0), drive.volume->directoryBuffer.size()), 0);
  }
  // Every character but those of the status row is as it was before Ins.
  std::string screenChangesButStatus() const {
    CellScreen now = console.screen();
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenCols; ++c) {
        if (r == 23) now.at(r, c).ch = screenBefore.at(r, c).ch;
        now.at(r, c).attr = screenBefore.at(r, c).attr;
      }
    }
    return screenDiff(now, screenBefore);
  }
  std::vector<uint8_t> before;
  int writesBefore = 0;
  CellScreen screenBefore;
};

struct ToneFields {
  std::string name;
  int mainTone, subtone, rateCode, bank, firstUnit, unitCount;
  uint32_t start, end, loop;
  int loopMode;
};

// The block of an imported tone without a tone file: its own fields, and the
// free-slot template's bytes 25-127 with outLevel 127. The directory entry
// repeats bytes 0-15.
void expectNewTone(const ImportHarness& h, int slot, const ToneFields& f) {
  SCOPED_TRACE("slot " + std::to_string(slot));
  std::array<uint8_t, 128> want{};
  fillFreeSlotTemplate(want.data(), slot);
  std::memset(want.data(), ' ', 8);
  std::memcpy(want.data(), f.name.data(), f.name.size());
  want[tone::kOutputAssign] = 0;
  want[tone::kMainTone] = static_cast<uint8_t>(f.mainTone);
  want[tone::kSubtone] = static_cast<uint8_t>(f.subtone);
  want[tone::kRateCode] = static_cast<uint8_t>(f.rateCode);
  want[tone::kOrigTone] = 72;
  want[tone::kBank] = static_cast<uint8_t>(f.bank);
  want[tone::kFirstUnit] = static_cast<uint8_t>(f.firstUnit);
  want[tone::kUnitCount] = static_cast<uint8_t>(f.unitCount);
  writeSampleAddress(want.data(), tone::kStart, f.start);
  writeSampleAddress(want.data(), tone::kEnd, f.end);
  writeSampleAddress(want.data(), tone::kLoop, f.loop);
  want[tone::kLoopMode] = static_cast<uint8_t>(f.loopMode);
  want[tone::kOutLevel] = 127;
  for (int i = 0; i < 128; ++i) EXPECT_EQ(h.block(slot)[i], want[i]) << "byte " << i;
  EXPECT_EQ(std::memcmp(h.entry(slot), want.data(), 16), 0);
}

// Units from firstUnit of bank hold `words` from address 0 and zeros after
// them to the end of unitCount units.
void expectArea(const ImportHarness& h, int bank, int firstUnit, int unitCount,
                const std::vector<uint16_t>& words) {
  ASSERT_LE(words.size(), static_cast<size_t>(unitCount) * 12288);
  for (uint32_t a = 0; a < static_cast<uint32_t>(unitCount) * 12288; ++a) {
    uint16_t want = a < words.size() ? words[a] : 0;
    ASSERT_EQ(h.sample(bank, firstUnit, a), want) << "address " << a;
  }
}

// The disk outside the sectors first ... last and the two tone areas is as it was.
void expectUntouchedBut(const ImportHarness& h, int first, int last) {
  for (int s = 0; s < 1440; ++s) {
    if ((s >= first && s <= last) || s == sectors::kToneDirectory ||
        (s >= sectors::kToneParameterArea && s < sectors::kToneParameterArea + 8)) {
      continue;
    }
    ASSERT_EQ(std::memcmp(h.floppy.disk.data() + s * 512, h.before.data() + s * 512, 512), 0)
        << "sector " << s;
  }
}

std::vector<uint16_t> words(const std::vector<int16_t>& pcm) {
  std::vector<uint16_t> w;
  for (int16_t s : pcm) w.push_back(word(s));
  return w;
}

TEST(InsertWaves, TwoFilesBecomeAMainToneAndASubtoneInAnEmptyBank) {
  DiskBuilder disk;
  disk.noisySamples(4);
  ImportHarness h(disk);
  auto one = ramp(1000, 1), two = ramp(500, 2);
  h.wave("ONE.WAV", wave16(one));
  h.wave("TWO.WAV", wave16(two));
  // RAM A, ONE, Next, TWO, Create!
  h.ins("@\r\r@\rv\r>\r");
  EXPECT_EQ(h.console.snapshots()[0].rowText(23), messageRow("Select W30 memory bank."));
  EXPECT_EQ(h.console.snapshots()[1].rowText(23), messageRow("Want You select next wavefile ?"));

  expectNewTone(h, 0, {"ONE", 0, 0, 0, 0, 0, 1, 0, 1000, 0, 2});
  expectNewTone(h, 1, {"TWO", 0, 1, 0, 0, 0, 1, 1001, 1501, 1001, 2});
  // Samples 0-999, the extra slot, samples 0-499, the extra slot, zeros; and
  // three zero blocks: sectors 144-179.
  std::vector<uint16_t> want = words(one);
  want.push_back(word(one.back()));
  for (uint16_t w : words(two)) want.push_back(w);
  want.push_back(word(two.back()));
  expectArea(h, 0, 0, 1, want);
  expectUntouchedBut(h, 144, 179);
  EXPECT_EQ(h.floppy.writes - h.writesBefore, 4 + 2);

  EXPECT_EQ(h.text(2, 41, 8), "ONE     ");
  EXPECT_EQ(h.text(3, 41, 8), "TWO     ");
  EXPECT_EQ(h.text(4, 24, 6), "417792");  // 17 free units
  EXPECT_EQ(h.text(5, 24, 6), "442368");
  EXPECT_EQ(h.row(23),
            messageRow("[F]ormat [G]MID>W30 [Ins]ert wave(s) [P]ut tone to PC [Enter] edit tone"));
}

TEST(InsertWaves, AnEightBitFileTakesTwoBytesPerSample) {
  DiskBuilder disk;
  disk.tone(0, "BIG", 1, 0, 18).tone(1, "OLD", 0, 0, 3);
  ImportHarness h(disk, 2);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
  h.wave("EIGHT.WAV", wave8(bytes));
  // Bank B is full, so bank A is taken unasked; then the file and Create!.
  h.ins("\r@>\r");
  const CellScreen& list = h.console.snapshots()[0];
  EXPECT_EQ(textOf(list, 5, 18, 27), "EIGHT.WAV    │  8 │   10000");
  EXPECT_EQ(list.at(5, 37).attr, 0x1B);

  expectNewTone(h, 2, {"EIGHT", 2, 0, 0, 0, 3, 1, 0, 5000, 0, 2});
  std::vector<uint16_t> want;
  for (uint8_t v : bytes) want.push_back(v == 0 ? 0 : static_cast<uint16_t>((v ^ 0x80) << 8));
  want.push_back(want.back());
  // The first block full, 1928 samples and the extra slot in the second.
  expectArea(h, 0, 3, 1, want);
  expectUntouchedBut(h, 252, 287);
}

TEST(InsertWaves, ASamplerLoopCutsTheDataAtItsEnd) {
  DiskBuilder disk;
  disk.noisySamples(2);
  ImportHarness h(disk, 5);
  auto s = ramp(2000, 3);
  h.wave("LOOP.WAV", wave16(s, 30000, 100, 800));
  h.ins(">\r\r@>\r");  // RAM B
  EXPECT_EQ(textOf(h.console.snapshots()[0], 5, 37, 8), "    4000");
  expectNewTone(h, 5, {"LOOP", 5, 0, 0, 1, 0, 1, 0, 800, 100, 0});
  std::vector<uint16_t> want = words(s);
  want.resize(800);
  // The extra slot holds the loop point's sample: playback goes on there.
  want.push_back(word(s[100]));
  expectArea(h, 1, 0, 1, want);
  expectUntouchedBut(h, 792, 827);
}

TEST(InsertWaves, CutWithTwoFreeUnitsKeepsTheExtraSlotInsideTheBank) {
  DiskBuilder disk;
  disk.noisySamples(8).tone(0, "FULL A", 0, 0, 16).tone(1, "FULL B", 1, 0, 18);
  ImportHarness h(disk, 2);
  auto one = ramp(15000, 4), two = ramp(10000, 5);
  h.wave("A30000.WAV", wave16(one));
  h.wave("B20000.WAV", wave16(two));
  // Bank A unasked; the first file, Next, the second, Cut; then no question.
  h.ins("\r\rv\r@\r");
  EXPECT_EQ(h.console.snapshots()[0].rowText(23),
            messageRow("File is too big to fit in RAM!!! Cut keeps 0.32 s of 0.33 s."));
  // 49152 bytes of room: 30000 + 2 for the first tone, and the second keeps
  // 49152 - 30002 - 2 = 19148 bytes, so that its extra slot is the last
  // sample of the second unit.
  expectNewTone(h, 2, {"A30000", 2, 0, 0, 0, 16, 2, 0, 15000, 0, 2});
  expectNewTone(h, 3, {"B20000", 2, 1, 0, 0, 16, 2, 15001, 24575, 15001, 2});
  std::vector<uint16_t> want = words(one);
  want.push_back(word(one.back()));
  for (int i = 0; i < 9574; ++i) want.push_back(word(two[i]));
  want.push_back(word(two[9573]));
  ASSERT_EQ(want.size(), 24576u);
  expectArea(h, 0, 16, 2, want);
  // Bank B begins at sector 792 and is untouched.
  expectUntouchedBut(h, 720, 791);
  EXPECT_EQ(h.floppy.writes - h.writesBefore, 8 + 2);
}

TEST(InsertWaves, NextOrCreateIsOfferedWhileFreeSlotsRemain) {
  // Free slots 5, 20 and 31; the bar on 20.
  DiskBuilder disk;
  disk.tone(0, "MAIN", 1, 0, 1);
  for (int slot = 1; slot < 31; ++slot) {
    if (slot != 5 && slot != 20) disk.tone(slot, "SUB", 1, 0, 1, 0);
  }
  ImportHarness h(disk, 20);
  h.wave("A.WAV", wave16(ramp(10, 1)));
  h.wave("B.WAV", wave16(ramp(20, 2)));
  h.wave("C.WAV", wave16(ramp(30, 3)));
  // RAM A|RAM B is asked; A; Next; B; Next; C; no question.
  h.ins("\r\r@\rv\r@\rvv\r");
  ASSERT_EQ(h.console.snapshots().size(), 2u);
  for (const CellScreen& s : h.console.snapshots()) {
    EXPECT_EQ(s.rowText(23), messageRow("Want You select next wavefile ?"));
  }
  expectNewTone(h, 20, {"A", 20, 0, 0, 0, 0, 1, 0, 10, 20 - 20, 2});
  expectNewTone(h, 5, {"B", 20, 1, 0, 0, 0, 1, 11, 31, 11, 2});
  expectNewTone(h, 31, {"C", 20, 1, 0, 0, 0, 1, 32, 62, 32, 2});
}

TEST(InsertWaves, TheSeventeenthFileIsListedInTheSecondColumn) {
  DiskBuilder disk;
  ImportHarness h(disk);
  std::string keys = "\r";  // RAM A
  for (int k = 0; k < 17; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.WAV", k);
    h.wave(name, wave16(ramp(k + 1, k)));
    // Each chooser starts on the file the last one took.
    keys += std::string(k == 0 ? "" : "v") + "\r" + (k == 16 ? "@>\r" : "\r");
  }
  h.ins(keys);
  const CellScreen& list = h.console.snapshots()[0];
  EXPECT_EQ(textOf(list, 5, 47, 27), "F16.WAV      │ 16 │      34");
  EXPECT_EQ(textOf(list, 20, 18, 29), "F15.WAV      │ 16 │      32 ║");
  EXPECT_EQ(textOf(list, 4, 18, 57), "Sample name  │Bits│Size in b║Sample name  │Bits│Size in b");
  EXPECT_EQ(list.at(5, 47).attr, 0x1B);
  for (int k = 0; k < 17; ++k) EXPECT_EQ(h.block(k)[tone::kBank], 0) << k;
  EXPECT_EQ(h.block(17)[tone::kBank], tone::kFreeBank);
}

TEST(InsertWaves, RatesAndSampleFormats) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string keys;  // after the file: the rate and channel questions
    int rateCode;
    std::vector<uint16_t> words;
  };
  std::vector<uint8_t> stereo24;
  {
    std::vector<uint8_t> chunks, data;
    putChunk(chunks, "LIST", std::vector<uint8_t>(21, 'i'));
    putChunk(chunks, "fmt ", fmtBody(1, 2, 48000, 24));
    for (int i = 0; i < 5000; ++i) {
      int left = i * 1000, right = -i;
      for (int v : {left, right}) {
        for (int b = 0; b < 3; ++b) data.push_back(static_cast<uint8_t>(v >> (8 * b)));
      }
    }
    putChunk(chunks, "data", data);
    stereo24 = riffWave(chunks);
  }
  std::vector<uint16_t> stereo24Words;
  for (int i = 0; i < 5000; ++i)
    stereo24Words.push_back(static_cast<uint16_t>((i * 1000) >> 8) & 0xFFF0);
  stereo24Words.push_back(stereo24Words.back());
  const Case cases[] = {
      // No question: the rates a tone plays at.
      {"15 kHz keeps its pitch", wave16({0x1234, 0x5678}, 15000), "", 1, {0x1230, 0x5670, 0x5670}},
      {"30 kHz", wave16({0x1234}, 30000), "", 0, {0x1230, 0x1230}},
      // Keep samples, and the first channel.
      {"44.1 kHz kept", wave16({-1}, 44100), ">>\r", 0, {0xFFF0, 0xFFF0}},
      {"24-bit stereo after a LIST chunk, wider than a block", stereo24, ">>\r\r", 0,
       stereo24Words},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskBuilder disk;
    ImportHarness h(disk);
    h.wave("X.WAV", c.file);
    h.ins("\r\r" + c.keys + ">\r");
    ASSERT_EQ(h.block(0)[tone::kBank], 0);
    EXPECT_EQ(h.block(0)[tone::kRateCode], c.rateCode);
    EXPECT_EQ(readSampleAddress(h.block(0), tone::kEnd), c.words.size() - 1);
    expectArea(h, 0, 0, 1, c.words);
  }
}

// A file of another rate: its rate on the status line with the question,
// and the tone resampled to the rate chosen, at the pitch of the file.
TEST(InsertWaves, AFileOfAnotherRateIsResampledAtItsPitch) {
  struct Case {
    const char* answer;
    std::string keys;
    int rateCode;
    uint32_t rate;
    uint32_t end;
  };
  const Case cases[] = {
      {"to 30 kHz, the first button", "\r", 0, 30000, 15000},
      {"to 15 kHz", ">\r", 1, 15000, 7500},
  };
  std::vector<int16_t> sine;
  for (int i = 0; i < 22050; ++i)
    sine.push_back(static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    DiskBuilder disk;
    ImportHarness h(disk);
    h.wave("SINE.WAV", wave16(sine, 44100));
    h.ins("\r\r@" + c.keys + "@>\r");
    EXPECT_EQ(
        h.console.snapshots()[0].rowText(23),
        messageRow("SINE.WAV: 44100 Hz - resample it to a tone's rate, or keep its samples?"));
    EXPECT_EQ(textOf(h.console.snapshots()[1], 5, 37, 8),
              std::string(8 - std::to_string(2 * c.end).size(), ' ') + std::to_string(2 * c.end));
    EXPECT_EQ(h.block(0)[tone::kRateCode], c.rateCode);
    EXPECT_EQ(readSampleAddress(h.block(0), tone::kEnd), c.end);
    size_t crossings = 0, first = 0, last = 0;
    for (uint32_t a = c.end / 10; a < c.end - c.end / 10; ++a) {
      if ((static_cast<int16_t>(h.sample(0, 0, a)) < 0) !=
          (static_cast<int16_t>(h.sample(0, 0, a + 1)) < 0)) {
        if (crossings++ == 0) first = a;
        last = a;
      }
    }
    EXPECT_NEAR((crossings - 1) / 2.0 * c.rate / static_cast<double>(last - first), 440,
                440 * 0.003);
  }
}

// One file that cannot be taken does not end the import: the status line
// names it and why, and Go on lets the others be chosen and written.
TEST(InsertWaves, AFileLeftOutLetsTheOthersGoOn) {
  struct Case {
    const char* what;
    std::function<void(ImportHarness&)> files;
    std::string keys;
    std::string question;
  };
  const Case cases[] = {
      {"a file that is no sound",
       [](ImportHarness& h) { h.wave("B.WAV", std::vector<uint8_t>(100, 'x')); },
       "\r\r\rv\r@\r@\rvv\r>\r",  // A, Next, B, Go on, Next, C, Create!
       "B.WAV left out: not a sound file (Format not recognised). Go on?"},
      {"Cancel at the cut",
       [](ImportHarness& h) { h.wave("B.WAV", wave16(std::vector<int16_t>(18 * 12288))); },
       "\r\r\rv\r>\r@\r@\rvv\r>\r",  // A, Next, B, Cancel, Go on, Next, C, Create!
       "B.WAV left out: too big for the room left in the bank. Go on?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskBuilder disk;
    ImportHarness h(disk);
    auto a = ramp(100, 1), cc = ramp(50, 3);
    h.wave("A.WAV", wave16(a));
    c.files(h);
    h.wave("C.WAV", wave16(cc));
    h.ins(c.keys);
    EXPECT_EQ(h.console.snapshots()[0].rowText(23), messageRow(c.question));
    // At Next|Create B's row of the list is empty again.
    EXPECT_EQ(textOf(h.console.snapshots()[1], 6, 18, 28), "             │    │         ");
    expectNewTone(h, 0, {"A", 0, 0, 0, 0, 0, 1, 0, 100, 0, 2});
    expectNewTone(h, 1, {"C", 0, 1, 0, 0, 0, 1, 101, 151, 101, 2});
    EXPECT_EQ(h.row(23), messageRow("2 tones imported; left out: B.WAV"));
  }
}

TEST(InsertWaves, AToneFileBesideTheWaveGivesItsParameters) {
  DiskBuilder disk;
  ImportHarness h(disk);
  std::array<uint8_t, 128> stored{};
  for (int i = 0; i < 128; ++i) stored[static_cast<size_t>(i)] = static_cast<uint8_t>(200 - i);
  stored[tone::kLoopMode] = 3;
  std::vector<uint8_t> ton = {'R', 'T', 'O', 'N', 9, 0};
  ton.insert(ton.end(), stored.begin(), stored.end());
  h.wave("flute.wav", wave16(ramp(300, 6)));
  h.home.write("WAVES/FLUTE.TON", ton);
  std::vector<uint8_t> fake = ton;
  fake[0] = 'X';
  h.wave("PLAIN.WAV", wave16(ramp(40, 7)));
  h.home.write("WAVES/PLAIN.TON", fake);
  h.ins("\r\r\rv\r>\r");  // RAM A, flute, Next, PLAIN, Create!

  const uint8_t* b = h.block(0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 8), "flute   ");
  EXPECT_EQ(b[tone::kOutputAssign], stored[tone::kOutputAssign]);
  EXPECT_EQ(b[tone::kOrigTone], stored[tone::kOrigTone]);
  EXPECT_EQ(b[tone::kMainTone], 0);
  EXPECT_EQ(b[tone::kSubtone], 0);
  EXPECT_EQ(b[tone::kBank], 0);
  EXPECT_EQ(b[tone::kUnitCount], 1);
  EXPECT_EQ(readSampleAddress(b, tone::kEnd), 300u);
  EXPECT_EQ(readSampleAddress(b, tone::kLoop), 0u);
  // No sampler loop: loopMode and every byte from 25 on are the file's.
  EXPECT_EQ(std::memcmp(b + 25, stored.data() + 25, 103), 0);
  // A tone file without "RTON" is not one: the defaults apply.
  expectNewTone(h, 1, {"PLAIN", 0, 1, 0, 0, 0, 1, 301, 341, 301, 2});
}

TEST(InsertWaves, FixtureFilesImportTheirFirstChannel) {
  enum class Kind { U8, S16, S24, S32, F32 };
  struct Case {
    const char* file;
    uint64_t dataOffset;
    int frameBytes;
    Kind kind;
    uint32_t frames;  // that the file holds
    int bits;         // as listed
    int channels;
    std::optional<std::pair<uint32_t, uint32_t>> loop;
  };
  const Case cases[] = {
      {"root_key_62.wav", 176, 2, Kind::S16, 2198, 16, 1, std::nullopt},
      {"looped_flute.wav", 44, 4, Kind::S16, 186582, 16, 2, std::pair{77554u, 186581u}},
      {"listChunkInHeader.wav", 12288, 6, Kind::S24, 15318, 24, 2, std::nullopt},
      {"8bit.wav", 44, 1, Kind::U8, 88200, 8, 1, std::nullopt},
      {"kick-16b441k.wav", 44, 4, Kind::S16, 7782, 16, 2, std::nullopt},
      {"M1F1-int12WE-AFsp.wav", 68, 4, Kind::S16, 23493, 16, 2, std::nullopt},
      {"pluck-pcm8.wav", 142, 2, Kind::U8, 3307, 8, 2, std::nullopt},
      {"pluck-pcm16.wav", 142, 4, Kind::S16, 3307, 16, 2, std::nullopt},
      {"pluck-pcm24.wav", 142, 6, Kind::S24, 3307, 24, 2, std::nullopt},
      {"test-8000Hz-le-2ch-1byteu.wav", 44, 2, Kind::U8, 800, 8, 2, std::nullopt},
      {"test-44100Hz-le-1ch-4bytes-early-eof.wav", 80, 4, Kind::S32, 236, 32, 1, std::nullopt},
      {"test-44100Hz-2ch-32bit-float-le.wav", 58, 8, Kind::F32, 441, 32, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DiskBuilder disk;
    ImportHarness h(disk);
    h.fixture(c.file);
    // RAM A, the file, Keep samples (none is at a tone's rate), the first
    // channel where there are more, Create!.
    h.ins(std::string("\r\r>>\r") + (c.channels > 1 ? "\r" : "") + "@>\r");
    const CellScreen& list = h.console.snapshots()[0];
    EXPECT_EQ(textOf(list, 5, 33, 2), (c.bits < 10 ? " " : "") + std::to_string(c.bits));
    EXPECT_EQ(std::stoul(textOf(list, 5, 37, 8)), 2ul * c.frames);

    auto bytes = ScratchDir::read(fs::path(TONARC_TEST_DATA) / "wav" / c.file);
    std::vector<uint16_t> want;
    for (uint32_t i = 0; i < c.frames; ++i) {
      const uint8_t* f = bytes.data() + c.dataOffset + static_cast<size_t>(i) * c.frameBytes;
      int16_t v = 0;
      switch (c.kind) {
        case Kind::U8:
          v = static_cast<int16_t>(f[0] == 0 ? 0 : (f[0] - 128) * 256);
          break;
        case Kind::S16:
          v = static_cast<int16_t>(f[0] | (f[1] << 8));
          break;
        case Kind::S24:
          v = static_cast<int16_t>(f[1] | (f[2] << 8));
          break;
        case Kind::S32:
          v = static_cast<int16_t>(f[2] | (f[3] << 8));
          break;
        case Kind::F32: {
          float x;
          std::memcpy(&x, f, 4);
          double d = std::floor(double{x} * 32768.0);
          v = static_cast<int16_t>(d > 32767 ? 32767 : d < -32768 ? -32768 : d);
          break;
        }
      }
      want.push_back(word(v));
    }
    uint32_t end = c.frames;
    uint32_t loop = 0;
    if (c.loop) {
      end = c.loop->second;
      loop = c.loop->first;
      want.resize(end);
      want.push_back(want[loop]);
    } else {
      want.push_back(want.back());
    }
    const int units = static_cast<int>((2 * (end + 1) + 24575) / 24576);
    expectNewTone(
        h, 0,
        {std::string(c.file).substr(0, std::min<size_t>(8, std::string(c.file).find('.'))), 0, 0, 0,
         0, 0, units, 0, end, loop, c.loop ? 0 : 2});
    expectArea(h, 0, 0, units, want);
    expectUntouchedBut(h, 144, 144 + 36 * units - 1);
  }
}

TEST(InsertWaves, RefusalsWriteNothing) {
  struct Case {
    const char* what;
    int slot;
    std::string keys;
    std::string status;  // row 23 afterwards
    std::function<void(ImportHarness&)> files;
  };
  auto okWave = [](ImportHarness& h) { h.wave("OK.WAV", wave16(ramp(100, 1))); };
  const std::string help =
      "[F]ormat [G]MID>W30 [Ins]ert wave(s) [P]ut tone to PC [Enter] edit tone";
  const Case cases[] = {
      {"Esc at the bank choice", 1, "\x1b", help, okWave},
      {"Esc in the file chooser", 1, "\r\x1b", help, okWave},
      // A file that cannot be imported, and Stop (or Esc) at "Go on|Stop!".
      {"not RIFF", 1, "\r\r>\r", "TEXT.WAV: not a sound file (Format not recognised)",
       [](ImportHarness& h) { h.wave("TEXT.WAV", std::vector<uint8_t>(100, 'x')); }},
      {"RIFF of another form", 1, "\r\r\x1b", "AVI.WAV: not a sound file (Format not recognised)",
       [](ImportHarness& h) {
         auto w = wave16(ramp(10, 1));
         std::memcpy(w.data() + 8, "AVI ", 4);
         h.wave("AVI.WAV", w);
       }},
      {"a format chunk that does not fit together", 1, "\r\r>\r",
       "DAMAGED.WAV: Wave format chunk is damaged: 3 bytes a frame for 1 x 16 bits!",
       [](ImportHarness& h) {
         auto w = wave16(ramp(10, 1));
         w[32] = 3;  // block align
         h.wave("DAMAGED.WAV", w);
       }},
      {"no samples", 1, "\r\r>\r", "EMPTY.WAV: the file holds no samples",
       [](ImportHarness& h) { h.wave("EMPTY.WAV", wave16({})); }},
      {"a second file refused after a good one", 1, "\r\r\rv\r>\r",
       "B.WAV: not a sound file (Format not recognised)",
       [](ImportHarness& h) {
         h.wave("A.WAV", wave16(ramp(10, 1)));
         h.wave("B.WAV", std::vector<uint8_t>(60, 0));
       }},
      {"Esc at the rate", 1, "\r\r\x1b", help,
       [](ImportHarness& h) { h.wave("A.WAV", wave16(ramp(10, 1), 44100)); }},
      {"Esc at the channels", 1, "\r\r\x1b", help,
       [](ImportHarness& h) {
         std::vector<uint8_t> chunks;
         putChunk(chunks, "fmt ", fmtBody(1, 2, 30000, 16));
         putChunk(chunks, "data", std::vector<uint8_t>(40, 7));
         h.wave("A.WAV", riffWave(chunks));
       }},
      {"Esc at Next|Create!", 1, "\r\r\x1b", help, okWave},
      // Left out at the cut, and Stop.
      {"too big, Cancel", 1, "\r\r>\r>\r", "User Abort!!!",
       [](ImportHarness& h) { h.wave("HUGE.WAV", wave16(std::vector<int16_t>(18 * 12288))); }},
      {"too big, Esc", 1, "\r\r\x1b\x1b", "User Abort!!!",
       [](ImportHarness& h) { h.wave("HUGE.WAV", wave16(std::vector<int16_t>(18 * 12288))); }},
      {"Cut when the first files fill the bank", 1, "\r\r\rv\r\r>\r",
       "W30 Sample Memory is full!!!",
       [](ImportHarness& h) {
         h.wave("A.WAV", wave16(std::vector<int16_t>(18 * 12288 - 1)));
         h.wave("B.WAV", wave16(ramp(10, 1)));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskBuilder disk;
    disk.noisySamples(6).tone(0, "TAKEN", 1, 0, 2);
    ImportHarness h(disk, c.slot);
    c.files(h);
    h.ins(c.keys);
    EXPECT_EQ(h.row(23), messageRow(c.status));
    h.expectNothingWritten();
    // The list window is gone, the tone list as it was.
    EXPECT_EQ(h.screenChangesButStatus(), "");
  }
}

// Ins on a used slot writes nothing and puts the bar on the first free
// slot, so that Ins again takes it.
TEST(InsertWaves, AUsedSlotOffersTheFirstFreeOne) {
  DiskBuilder disk;
  disk.tone(0, "BIG", 1, 0, 18).tone(1, "OLD", 0, 0, 3);
  ImportHarness h(disk, 0);
  h.wave("EIGHT.WAV", wave8(std::vector<uint8_t>(500, 0x90)));
  h.ins("");
  EXPECT_EQ(h.row(23),
            messageRow("Tone is not free!!! The bar is on 3, the first free slot: Ins takes it."));
  EXPECT_EQ(h.text(0, 49, 2), " 3");
  h.expectNothingWritten();
  h.ins("\r>\r");  // bank A unasked, as B is full; the file; Create!
  EXPECT_EQ(h.text(4, 41, 8), "EIGHT   ");
  EXPECT_EQ(h.text(2, 41, 8), "BIG     ");
}

TEST(InsertWaves, ADiskWithNoFreeSlotSaysSo) {
  DiskBuilder disk;
  for (int slot = 0; slot < 32; ++slot) disk.tone(slot, "T" + std::to_string(slot), 0, 0, 1);
  ImportHarness h(disk, 5);
  h.ins("");
  EXPECT_EQ(h.row(23), messageRow("Tone is not free!!! No slot of this disk is free."));
  EXPECT_EQ(h.text(0, 49, 2), " 6");
  h.expectNothingWritten();
}

TEST(InsertWaves, ACutThatLeavesNoRoomWritesNothing) {
  DiskBuilder disk;
  disk.tone(0, "FULL A", 0, 0, 18).tone(1, "FULL B", 1, 0, 18);
  ImportHarness h(disk, 2);
  h.wave("A.WAV", wave16(ramp(10, 1)));
  h.ins("\r@\r");  // no bank question; the file; Cut
  EXPECT_EQ(h.console.snapshots()[0].rowText(23),
            messageRow("File is too big to fit in RAM!!! Nothing of it fits."));
  EXPECT_EQ(h.row(23), messageRow("W30 Sample Memory is full!!!"));
  h.expectNothingWritten();
}

TEST(InsertWaves, AWriteCancelledAtTheDriveDropsTheNewTones) {
  DiskBuilder disk;
  disk.noisySamples(3);
  ImportHarness h(disk);
  h.wave("A.WAV", wave16(ramp(5000, 1)));
  // The second block's write finds no disk; Cancel.
  h.floppy.failNext(diskstatus::kOk);
  h.floppy.failNext(diskstatus::kTimeout, 5);
  h.ins("\r\r>\r>\r");
  // One block, five tries of the next, and nothing after them.
  EXPECT_EQ(h.floppy.writes - h.writesBefore, 1 + 5);
  // The first block is on the disk; the tone areas are not written back.
  EXPECT_EQ(h.sample(0, 0, 0), word(ramp(1, 1)[0]));
  EXPECT_EQ(std::memcmp(h.block(0), h.before.data() + sectors::kToneParameterArea * 512, 4096), 0);
  EXPECT_EQ(h.app.drives().drive1().volume->toneAreaBuffer[tone::kBank], tone::kFreeBank);
  EXPECT_EQ(h.app.drives().drive1().volume->directoryBuffer[tone::kBank], tone::kFreeBank);
  EXPECT_EQ(h.text(2, 41, 8), "        ");
  EXPECT_EQ(h.row(23), messageRow("User Abort!!!"));
}

TEST(InsertWaves, ABadBlockThatIsIgnoredStillStopsTheImport) {
  DiskBuilder disk;
  disk.noisySamples(3);
  ImportHarness h(disk);
  auto s = ramp(7000, 2);
  h.wave("A.WAV", wave16(s));
  h.floppy.failNext(diskstatus::kOk);
  h.floppy.failNext(diskstatus::kBadCrc, 5);
  h.ins("\r\r>\r>\r");  // ... Create!, then Ignore
  // Block 0, five tries of block 1, and nothing after them: a tone whose
  // samples did not all reach the disk is never recorded.
  EXPECT_EQ(h.floppy.writes - h.writesBefore, 1 + 5);
  EXPECT_EQ(std::memcmp(h.block(0), h.before.data() + sectors::kToneParameterArea * 512, 4096), 0);
  EXPECT_EQ(h.app.drives().drive1().volume->toneAreaBuffer[tone::kBank], tone::kFreeBank);
  EXPECT_EQ(h.text(2, 41, 8), "        ");
  EXPECT_EQ(h.row(23), messageRow("User Abort!!!"));
}

}  // namespace
}  // namespace tonarc::testing
