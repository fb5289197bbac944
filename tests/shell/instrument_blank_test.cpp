// A blank disk as the W-30 formats it (every tone slot's bytes zero) taken
// through the full-screen program: three sound files imported, a tone
// deleted, one copied to an image the program made, the disks listed again;
// and the rules for zero slots in Ins, copy, delete and the patch view.
// Every step is checked against the whole disk, byte by byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/app_harness.h"
#include "support/catalogue_check.h"
#include "support/disk_builder.h"
#include "support/scripted_prompts.h"
#include "support/wave_bytes.h"
#include "tones/listing.h"
#include "volume/format_volume.h"
#include "volume/open_volume.h"
#include "volume/tone_record.h"
#include "wave/sound_test_files.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kUp = 0x48, kDown = 0x50, kRight = 0x4D, kIns = 0x52, kDel = 0x53;

std::vector<uint8_t> instrumentBlank() {
  return ScratchDir::read(fs::path(TONARC_TEST_DATA) / "disks" / "w30-blank-from-instrument.img");
}

using Block = std::array<uint8_t, kToneBlockBytes>;

// The block Ins gives a tone made without a tone file.
Block importedBlock(int slot, const std::string& name, int mainSlot, int rateCode, int bank,
                    int firstUnit, int units, uint32_t end, std::optional<uint32_t> loop) {
  Block b{};
  fillFreeSlotTemplate(b.data(), slot);
  std::memset(b.data(), ' ', 8);
  std::memcpy(b.data(), name.data(), std::min<size_t>(name.size(), 8));
  b[tone::kOutputAssign] = 0;
  b[tone::kMainTone] = static_cast<uint8_t>(mainSlot);
  b[tone::kSubtone] = slot == mainSlot ? 0 : 1;
  b[tone::kRateCode] = static_cast<uint8_t>(rateCode);
  b[tone::kOrigTone] = 72;
  b[tone::kBank] = static_cast<uint8_t>(bank);
  b[tone::kFirstUnit] = static_cast<uint8_t>(firstUnit);
  b[tone::kUnitCount] = static_cast<uint8_t>(units);
  writeSampleAddress(b.data(), tone::kStart, 0);
  writeSampleAddress(b.data(), tone::kEnd, end);
  writeSampleAddress(b.data(), tone::kLoop, loop.value_or(0));
  if (loop) b[tone::kLoopMode] = 0;
  b[tone::kOutLevel] = 127;
  return b;
}

Block templateBlock(int slot) {
  Block b{};
  fillFreeSlotTemplate(b.data(), slot);
  return b;
}

// The catalogue of a disk set to the blocks given, every other slot zero
// (as the instrument leaves it) or the template (as this program formats),
// each directory entry the first 16 bytes of its block.
void putCatalogue(std::vector<uint8_t>& disk, const std::map<int, Block>& blocks,
                  bool templateElsewhere = false) {
  for (int slot = 0; slot < kToneSlots; ++slot) {
    Block b{};
    if (auto it = blocks.find(slot); it != blocks.end()) {
      b = it->second;
    } else if (templateElsewhere) {
      b = templateBlock(slot);
    }
    std::memcpy(disk.data() + sectors::kToneParameterArea * kSectorBytes + slot * kToneBlockBytes,
                b.data(), kToneBlockBytes);
    std::memcpy(disk.data() + sectors::kToneDirectory * kSectorBytes + slot * kDirectoryEntryBytes,
                b.data(), kDirectoryEntryBytes);
  }
}

// A tone's units as an import writes them: its samples, the extra slot, and
// zeros to the end of the last unit.
void putToneSamples(std::vector<uint8_t>& disk, int bank, int firstUnit, int units,
                    const std::vector<int16_t>& samples, std::optional<uint32_t> loop) {
  std::vector<int16_t> all = samples;
  all.push_back(loop ? samples[*loop] : samples.back());
  for (int a = 0; a < units * kSamplesPerUnit; ++a) {
    const int16_t pcm = a < static_cast<int>(all.size()) ? all[static_cast<size_t>(a)] : 0;
    putSampleWord(disk, bank, firstUnit * kSamplesPerUnit + a, word12(pcm) >> 4);
  }
}

// The samples a tone takes from a file with the options it was imported with.
std::vector<int16_t> samplesOf(const fs::path& file, const ImportOptions& options, size_t count) {
  auto opened = SoundFile::open(file);
  std::vector<int16_t> out = toneSamples(std::move(std::get<SoundFile>(opened)), options);
  out.resize(count);
  return out;
}

// "" when the two disks are alike, else the first sectors that differ.
std::string sectorsDiffering(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  if (got.size() != want.size()) return "sizes " + std::to_string(got.size());
  std::string out;
  int shown = 0;
  for (int s = 0; s < kDiskSectors && shown < 8; ++s) {
    if (std::memcmp(got.data() + s * kSectorBytes, want.data() + s * kSectorBytes, kSectorBytes)) {
      out += std::to_string(s) + " ";
      ++shown;
    }
  }
  return out;
}

struct BlankHarness : AppHarness {
  fs::path images = home.path() / "D_IMAGES";
  fs::path waves = home.path() / "WAVES";

  // Keys: '>' Right, 'v' Down, '^' Up, the rest as typed.
  void keys(std::string_view script) {
    for (char k : script) {
      if (k == '>') {
        console.extended(kRight);
      } else if (k == 'v') {
        console.extended(kDown);
      } else if (k == '^') {
        console.extended(kUp);
      } else {
        console.key(static_cast<uint8_t>(k));
      }
    }
    EXPECT_FALSE(runScript());
  }
  void ins(std::string_view script) {
    console.extended(kIns);
    keys(script);
  }
  void del(std::string_view script) {
    console.extended(kDel);
    keys(script);
  }
  std::vector<uint8_t> file(const std::string& name) const {
    return ScratchDir::read(images / name);
  }
  // Names in a drive's tone list, one per slot.
  std::string listed(int drive, int slot) const {
    return text(2 + slot % 16, (drive == 1 ? 41 : 61) + (slot < 16 ? 0 : 9), 8);
  }
};

TEST(InstrumentBlank, ThreeFilesInOneDeletedOneCopiedAndEverythingListedAgain) {
  BlankHarness h;
  std::vector<uint8_t> blank = instrumentBlank();
  h.home.write("D_IMAGES/blank.img", blank);
  // A 44.1 kHz 24-bit stereo WAVE with a sampler loop, an AIFF with its
  // loop in INST and MARK, and a 48 kHz FLAC.
  const fs::path flute =
      h.home.write("WAVES/flute44.wav",
                   writeSound({SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100,
                               sineSamples(36000, 2, 44100, 440), std::pair{4410u, 35280u}}));
  const std::vector<int32_t> organRamp = rampSamples(10000, 1, 16);
  const fs::path organ =
      h.home.write("WAVES/organ.aiff", writeSound({SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
                                                   1,
                                                   30000,
                                                   organRamp,
                                                   {},
                                                   aiffLoopChunks(2000, 8000)}));
  const fs::path bass = h.home.write(
      "WAVES/bass.flac",
      writeSound({SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, sineSamples(9600, 2, 48000, 200)}));

  // The blank in drive 1, a new image in drive 2.
  h.keys("d>\r\r");
  h.keys("\td>\rv\rtarget\r\t");
  ASSERT_EQ(h.app.drives().drive1().imageName, "blank.img");
  ASSERT_EQ(h.app.drives().drive2().imageName, "target.sdk");
  std::vector<uint8_t> target = blankImage();
  ASSERT_EQ(h.file("target.sdk"), target);
  ASSERT_EQ(h.file("blank.img"), blank);

  // 1. The WAVE into slot 1: RAM A, resampled to 30 kHz, the mix. Its loop
  // runs from 0.1 s to 0.8 s: 3000 to 24000 at 30 kHz, two units.
  h.ins("\rv\r\r>\r>\r");
  const std::vector<int16_t> fluteSamples =
      samplesOf(flute, {Resampling::ToToneRate, 30000, ChannelUse::Mix}, 24000);
  const Block fluteBlock = importedBlock(0, "flute44", 0, 0, 0, 0, 2, 24000, 3000);
  putCatalogue(blank, {{0, fluteBlock}});
  putToneSamples(blank, 0, 0, 2, fluteSamples, 3000);
  EXPECT_EQ(sectorsDiffering(h.file("blank.img"), blank), "");

  // 2. The AIFF into slot 2 behind it: 30 kHz and mono, so nothing is asked.
  h.keys("v");
  h.ins("\rvv\r>\r");
  std::vector<int16_t> organSamples;
  for (int32_t v : organRamp) organSamples.push_back(static_cast<int16_t>(v >> 16));
  organSamples.resize(8000);
  const Block organBlock = importedBlock(1, "organ", 1, 0, 0, 2, 1, 8000, 2000);
  putCatalogue(blank, {{0, fluteBlock}, {1, organBlock}});
  putToneSamples(blank, 0, 2, 1, organSamples, 2000);
  EXPECT_EQ(sectorsDiffering(h.file("blank.img"), blank), "");

  // 3. The FLAC into slot 6: RAM B, to 15 kHz, its first channel.
  h.keys("vvvv");
  h.ins(">\r\r>\r\r>\r");
  const std::vector<int16_t> bassSamples =
      samplesOf(bass, {Resampling::ToToneRate, 15000, ChannelUse::First}, 3000);
  const Block bassBlock = importedBlock(5, "bass", 5, 1, 1, 0, 1, 3000, std::nullopt);
  putCatalogue(blank, {{0, fluteBlock}, {1, organBlock}, {5, bassBlock}});
  putToneSamples(blank, 1, 0, 1, bassSamples, std::nullopt);
  EXPECT_EQ(sectorsDiffering(h.file("blank.img"), blank), "");
  EXPECT_EQ(catalogueProblems(h.file("blank.img")), "");

  // 4. Del on slot 1: the organ's unit moves down over the flute's; slot 1
  // becomes a free slot of the template, and the zero slots stay zero.
  h.keys("^^^^^");
  h.del(">\r");
  Block organMoved = organBlock;
  organMoved[tone::kFirstUnit] = 0;
  std::copy_n(blank.begin() + firstSectorOfUnit(0, 2) * kSectorBytes,
              kSectorsPerUnit * kSectorBytes,
              blank.begin() + firstSectorOfUnit(0, 0) * kSectorBytes);
  putCatalogue(blank, {{0, templateBlock(0)}, {1, organMoved}, {5, bassBlock}});
  EXPECT_EQ(sectorsDiffering(h.file("blank.img"), blank), "");

  // 5. C of slot 2, the organ, into slot 1 of the new image: All, RAM B.
  h.keys("v");
  h.keys("c\r>\r");
  Block organCopied = organMoved;
  organCopied[tone::kMainTone] = 0;
  organCopied[tone::kBank] = 1;
  putCatalogue(target, {{0, organCopied}}, true);
  std::copy_n(blank.begin() + firstSectorOfUnit(0, 0) * kSectorBytes,
              kSectorsPerUnit * kSectorBytes,
              target.begin() + firstSectorOfUnit(1, 0) * kSectorBytes);
  EXPECT_EQ(sectorsDiffering(h.file("target.sdk"), target), "");
  EXPECT_EQ(sectorsDiffering(h.file("blank.img"), blank), "");
  EXPECT_EQ(catalogueProblems(h.file("blank.img")), "");
  EXPECT_EQ(catalogueProblems(h.file("target.sdk")), "");

  // 6. Listed again: the panels, and each image opened afresh.
  for (int slot = 0; slot < kToneSlots; ++slot) {
    const std::string want1 = slot == 1 ? "organ   " : slot == 5 ? "bass    " : "        ";
    EXPECT_EQ(h.listed(1, slot), want1) << slot;
    EXPECT_EQ(h.listed(2, slot), slot == 0 ? "organ   " : "        ") << slot;
  }
  EXPECT_EQ(h.text(4, 24, 15), "417792 b / 6.8s");  // drive 1, bank A: 17 units free
  EXPECT_EQ(h.text(5, 24, 15), "417792 b / 6.8s");
  ScriptedPrompts prompts;
  struct Listed {
    int slot;
    std::string name;
    int bank, firstUnit, units;
    uint32_t end, loop;
    uint8_t loopMode;
    uint32_t rate;
  };
  const std::vector<Listed> wantBlank = {{1, "organ   ", 0, 0, 1, 8000, 2000, 0, 30000},
                                         {5, "bass    ", 1, 0, 1, 3000, 0, 2, 15000}};
  const std::vector<Listed> wantTarget = {{0, "organ   ", 1, 0, 1, 8000, 2000, 0, 30000}};
  for (const auto& [name, want] : {std::pair{"blank.img", wantBlank}, {"target.sdk", wantTarget}}) {
    SCOPED_TRACE(name);
    // The panels let go of the images first.
    h.app.drives().drive1().volume.reset();
    h.app.drives().drive2().volume.reset();
    auto opened = openVolume(h.images / name, prompts);
    auto& volume = *std::get<std::unique_ptr<Volume>>(opened);
    volume.identify();
    volume.readToneAreas();
    const ToneListing listing = listTones(volume);
    ASSERT_EQ(listing.tones.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      const ToneEntry& t = listing.tones[k];
      EXPECT_EQ(t.slot, want[k].slot);
      EXPECT_EQ(t.name, want[k].name);
      EXPECT_EQ(t.bank, want[k].bank);
      EXPECT_EQ(t.firstUnit, want[k].firstUnit);
      EXPECT_EQ(t.unitCount, want[k].units);
      EXPECT_FALSE(t.subtoneOf.has_value());
      EXPECT_EQ(t.start, 0u);
      EXPECT_EQ(t.end, want[k].end);
      EXPECT_EQ(t.loop, want[k].loop);
      EXPECT_EQ(t.loopMode, want[k].loopMode);
      EXPECT_EQ(t.sampleRate, want[k].rate);
    }
    EXPECT_EQ(listing.memory.freeA + listing.memory.freeB,
              2 * kUnitsPerBank - (want.size() == 2 ? 2 : 1));
  }
}

// The instrument's blank on the floppy in drive 1.
struct FloppyBlank : BlankHarness {
  std::vector<uint8_t> blank = instrumentBlank();
  FloppyBlank() {
    floppy.disk = blank;
    keys("d\r");
  }
};

// Ins into slot 4 with two files: the subtone takes slot 1, the lowest zero
// slot; only those two blocks and their directory entries change.
TEST(InstrumentBlank, InsPutsTonesIntoZeroSlotsAndWritesOnlyTheirBlocks) {
  FloppyBlank h;
  std::vector<int16_t> one, two;
  for (int i = 0; i < 300; ++i) one.push_back(static_cast<int16_t>(i * 97 - 9000));
  for (int i = 0; i < 200; ++i) two.push_back(static_cast<int16_t>(20000 - i * 131));
  h.home.write("WAVES/ONE.WAV", wave16(one));
  h.home.write("WAVES/TWO.WAV", wave16(two));
  h.keys("vvv");
  h.ins("\r\r\rv\r>\r");  // RAM A, ONE, Next, TWO, Create!

  std::vector<uint8_t> want = h.blank;
  putCatalogue(want, {{3, importedBlock(3, "ONE", 3, 0, 0, 0, 1, 300, std::nullopt)},
                      {0, [] {
                         Block b = importedBlock(0, "TWO", 3, 0, 0, 0, 1, 501, std::nullopt);
                         writeSampleAddress(b.data(), tone::kStart, 301);
                         writeSampleAddress(b.data(), tone::kLoop, 301);
                         return b;
                       }()}});
  std::vector<int16_t> both = one;
  both.push_back(one.back());
  both.insert(both.end(), two.begin(), two.end());
  putToneSamples(want, 0, 0, 1, both, std::nullopt);
  EXPECT_EQ(sectorsDiffering(h.floppy.disk, want), "");
  EXPECT_EQ(h.listed(1, 0), "TWO     ");
  EXPECT_EQ(h.listed(1, 3), "ONE     ");
  EXPECT_EQ(h.listed(1, 1), "        ");
  EXPECT_EQ(h.text(4, 24, 6), "417792");
}

// C into the instrument's blank: a main tone into the selected zero slot,
// its subtone into the lowest zero slot, every other block left zero.
TEST(InstrumentBlank, CopyPutsATonesAndItsSubtoneIntoZeroSlots) {
  BlankHarness h;
  std::vector<uint8_t> blank = instrumentBlank();
  h.home.write("D_IMAGES/blank.img", blank);
  DiskBuilder source;
  source.fillSamples(1, 0, 2, 7).tone(0, "MAIN", 1, 0, 2).tone(1, "SUB", 1, 0, 2, 0);
  source.addresses(0, 0, 20000, 100).addresses(1, 300, 900, 300);
  h.floppy.disk = source.bytes();
  h.keys("d\r\td>\r\r");  // the floppy in drive 1, the blank in drive 2
  h.keys("vvvvvv\t");     // slot 7 of the blank; back to drive 1
  h.keys("c\r>\r");       // All, RAM B

  std::vector<uint8_t> want = blank;
  Block main{}, sub{};
  std::memcpy(main.data(), source.toneBlock(0), kToneBlockBytes);
  std::memcpy(sub.data(), source.toneBlock(1), kToneBlockBytes);
  main[tone::kMainTone] = 6;
  // The subtone takes the new main tone's place fields (bytes 8-15).
  std::memcpy(sub.data() + tone::kOutputAssign, main.data() + tone::kOutputAssign, 8);
  sub[tone::kSubtone] = 1;
  putCatalogue(want, {{6, main}, {0, sub}});
  std::copy_n(source.bytes().begin() + firstSectorOfUnit(1, 0) * kSectorBytes,
              2 * kSectorsPerUnit * kSectorBytes,
              want.begin() + firstSectorOfUnit(1, 0) * kSectorBytes);
  const std::vector<uint8_t> got = h.file("blank.img");
  EXPECT_EQ(sectorsDiffering(got, want), "");
  for (int slot = 0; slot < kToneSlots; ++slot) {
    if (slot == 0 || slot == 6) continue;
    const uint8_t* b = got.data() + sectors::kToneParameterArea * kSectorBytes + slot * 128;
    EXPECT_TRUE(std::all_of(b, b + 128, [](uint8_t x) { return x == 0; })) << slot;
  }
}

TEST(InstrumentBlank, DelOnAZeroSlotWritesNothing) {
  FloppyBlank h;
  const int writes = h.floppy.writes;
  h.keys("vv");
  h.del("");
  EXPECT_EQ(h.floppy.writes, writes);
  EXPECT_EQ(h.floppy.disk, h.blank);
}

// The blank names tone 1 in every key of every patch; with tones in slots 3
// and 4 of the blank, a patch counts only the tones it names that are tones.
TEST(InstrumentBlank, ThePatchViewCountsNothingForAZeroSlot) {
  BlankHarness h;
  std::vector<uint8_t> disk = instrumentBlank();
  putCatalogue(disk, {{2, importedBlock(2, "THREE", 2, 0, 0, 0, 3, 30000, std::nullopt)},
                      {3, importedBlock(3, "FOUR", 3, 0, 0, 3, 2, 20000, std::nullopt)}});
  uint8_t* patch2 = disk.data() + sectors::kPatchArea * kSectorBytes + kPatchBytes;
  patch2[17] = 2;   // THREE
  patch2[18] = 9;   // a zero slot
  patch2[234] = 3;  // FOUR
  h.floppy.disk = disk;
  h.keys("d\r");
  h.console.key('s');
  h.console.snapshot();
  h.console.extended(kDown);
  h.console.snapshot();
  EXPECT_FALSE(h.runScript());
  ASSERT_EQ(h.console.snapshots().size(), 2u);
  auto size = [&](int shot) {
    std::string text;
    for (int c = 23; c < 39; ++c) {
      const uint8_t ch = h.console.snapshots()[shot].at(15, c).ch;
      text += ch == 0 ? ' ' : static_cast<char>(ch);  // printNumber's blanks
    }
    return text;
  };
  EXPECT_EQ(size(0), "     0 b / 0.0s ");  // patch 1: slot 1 only, a zero slot
  EXPECT_EQ(size(1), "122880 b / 2.0s ");  // patch 2: 3 + 2 units, the zero slot none
}

}  // namespace
}  // namespace tonarc::testing
