#include "tones/import.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/catalogue_check.h"
#include "support/fault_injection.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/scripted_tone_questions.h"
#include "support/wave_bytes.h"
#include "tones/tone_volumes.h"
#include "wave/sound_test_files.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

using Status = ImportReport::Status;
using Answer = SectorPrompts::Answer;

std::vector<int16_t> ramp(int count, int tag) {
  std::vector<int16_t> s;
  for (int i = 0; i < count; ++i)
    s.push_back(static_cast<int16_t>((i * 131 + tag * 7919) % 60000 - 30000));
  return s;
}

uint16_t word(int16_t pcm) { return static_cast<uint16_t>(pcm) & 0xFFF0; }

std::vector<uint8_t> catalogueOf(const std::vector<uint8_t>& disk) {
  auto first = disk.begin() + sectors::kToneParameterArea * kSectorBytes;
  return {first, first + 9 * kSectorBytes};
}

struct ToneImportOperation : ::testing::Test {
  ScratchDir dir;
  ScriptedPrompts prompts;
  ScriptedImport questions;

  std::filesystem::path wave(const std::string& name, const std::vector<uint8_t>& bytes) {
    return dir.write(name, bytes);
  }
};

// Bank A holds OLD in units 0-1; ONE and TWO go to bank B, asked for, as
// slot 3 and its subtone in the lowest free slot.
TEST_F(ToneImportOperation, TwoFilesBecomeAMainToneAndASubtoneAndEverythingIsFlushed) {
  DiskBuilder disk;
  disk.noisySamples(2).tone(0, "OLD", 0, 0, 2);
  MemoryVolume volume = openMemory(disk, prompts);
  auto one = ramp(1000, 1), two = ramp(500, 2);
  questions.files = {wave("ONE.WAV", wave16(one)), wave("TWO.WAV", wave16(two, 15000))};
  questions.bank = BankChoice::B;

  ImportReport report = importWaveFiles(*volume, 3, questions);
  ASSERT_EQ(report.status, Status::Imported);
  EXPECT_EQ(questions.log, (std::vector<std::string>{
                               "bank?", "file 0?", "sized 0: 2000", "next after 1?", "file 1?",
                               "sized 1: 1000", "next after 2?", "writing samples",
                               "reading ONE.WAV", "reading TWO.WAV", "writing catalogue"}));
  EXPECT_EQ(report.bank, 1);
  EXPECT_EQ(report.firstUnit, 0);
  EXPECT_EQ(report.unitCount, 1);
  ASSERT_EQ(report.tones.size(), 2u);
  EXPECT_EQ(report.tones[0].slot, 3);
  EXPECT_EQ(report.tones[1].slot, 1);
  EXPECT_EQ(report.tones[1].name, "TWO");
  EXPECT_EQ(report.tones[1].start, 1001u);
  EXPECT_EQ(report.tones[1].rateCode, 1);

  // Four sample blocks, the directory and the tone area, then the flush.
  EXPECT_EQ(volume.blocks->writes, 4 + 2);
  EXPECT_EQ(volume.blocks->flushes, 1);
  const std::vector<uint8_t>& out = *volume.disk;
  for (uint32_t a = 0; a < 1000; ++a) ASSERT_EQ(diskSample(out, 1, 0, a), word(one[a])) << a;
  EXPECT_EQ(diskSample(out, 1, 0, 1000), word(one.back()));
  for (uint32_t a = 0; a < 500; ++a) ASSERT_EQ(diskSample(out, 1, 0, 1001 + a), word(two[a])) << a;
  EXPECT_EQ(diskSample(out, 1, 0, 1502), 0);
  const uint8_t* sub =
      out.data() + sectors::kToneParameterArea * kSectorBytes + 1 * kToneBlockBytes;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sub), 8), "TWO     ");
  EXPECT_EQ(sub[tone::kMainTone], 3);
  EXPECT_EQ(sub[tone::kSubtone], 1);
  EXPECT_EQ(catalogueProblems(out), "");
  EXPECT_EQ(bufferDifference(*volume, out), "");
}

TEST_F(ToneImportOperation, TheBankIsAskedOnlyWhenBothHaveRoom) {
  struct Case {
    const char* what;
    int unitsA, unitsB;
    BankChoice answer;
    bool asked;
    int bank, firstUnit;
  };
  const Case cases[] = {
      {"both have room: B", 3, 5, BankChoice::B, true, 1, 5},
      {"both have room: A", 3, 5, BankChoice::A, true, 0, 3},
      {"A is full", 18, 5, BankChoice::A, false, 1, 5},
      {"B is full", 2, 18, BankChoice::B, false, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskBuilder disk;
    disk.tone(0, "A", 0, 0, c.unitsA).tone(1, "B", 1, 0, c.unitsB);
    MemoryVolume volume = openMemory(disk, prompts);
    questions = {};
    questions.bank = c.answer;
    questions.files = {wave("X.WAV", wave16(ramp(10, 1)))};
    ImportReport report = importWaveFiles(*volume, 5, questions);
    ASSERT_EQ(report.status, Status::Imported);
    EXPECT_EQ(questions.log.front() == "bank?", c.asked);
    EXPECT_EQ(report.bank, c.bank);
    EXPECT_EQ(report.firstUnit, c.firstUnit);
    EXPECT_EQ(volume->toneBlock(5)[tone::kFirstUnit], c.firstUnit);
  }
}

TEST_F(ToneImportOperation, RefusalsAndCancelsWriteNothing) {
  auto good = [&] { return wave("GOOD.WAV", wave16(ramp(100, 3))); };
  auto huge = [&] { return wave("HUGE.WAV", wave16(std::vector<int16_t>(18 * 12288))); };
  struct Case {
    const char* what;
    std::function<void(ScriptedImport&)> script;
    int slot;
    Status status;
    ImportQuestion at;
  };
  const Case cases[] = {
      {"a slot that holds a tone", [&](ScriptedImport& q) { q.files = {good()}; }, 0,
       Status::SlotNotFree, ImportQuestion::None},
      {"a slot number off the list", [&](ScriptedImport& q) { q.files = {good()}; }, 32,
       Status::SlotNotFree, ImportQuestion::None},
      {"Cancel at the bank", [&](ScriptedImport& q) { q.bank = BankChoice::Cancel; }, 1,
       Status::Cancelled, ImportQuestion::Bank},
      {"no file chosen", [](ScriptedImport&) {}, 1, Status::Cancelled, ImportQuestion::File},
      {"Cancel at Next|Create",
       [&](ScriptedImport& q) {
         q.files = {good()};
         q.next = NextChoice::Cancel;
       },
       1, Status::Cancelled, ImportQuestion::NextOrCreate},
      {"Cancel at the cut",
       [&](ScriptedImport& q) {
         q.files = {huge()};
         q.cut = CutChoice::Cancel;
       },
       1, Status::Cancelled, ImportQuestion::Cut},
      {"a bad file, Stop",
       [&](ScriptedImport& q) { q.files = {wave("TEXT.WAV", std::vector<uint8_t>(80, 'x'))}; }, 1,
       Status::BadFile, ImportQuestion::None},
      {"Cancel at the rate",
       [&](ScriptedImport& q) {
         q.files = {wave("FAST.WAV", wave16(ramp(100, 3), 44100))};
         q.rate = RateChoice::Cancel;
       },
       1, Status::Cancelled, ImportQuestion::Rate},
      {"Cancel at the channels",
       [&](ScriptedImport& q) {
         q.files = {wave("TWO.WAV", writeSound({SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 30000,
                                                rampSamples(100, 2, 16)}))};
         q.channels = ChannelChoice::Cancel;
       },
       1, Status::Cancelled, ImportQuestion::Channels},
      {"too big, Cancel at the cut, then Stop",
       [&](ScriptedImport& q) {
         q.files = {good(), huge()};
         q.cut = CutChoice::Cancel;
       },
       1, Status::Cancelled, ImportQuestion::Cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskBuilder disk;
    disk.tone(0, "TAKEN", 0, 0, 2);
    MemoryVolume volume = openMemory(disk, prompts);
    const std::vector<uint8_t> before = *volume.disk;
    questions = {};
    questions.bank = BankChoice::B;
    c.script(questions);
    ImportReport report = importWaveFiles(*volume, c.slot, questions);
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(report.cancelledAt, c.at);
    EXPECT_EQ(volume.blocks->writes, 0);
    EXPECT_EQ(*volume.disk, before);
    EXPECT_EQ(bufferDifference(*volume, before), "");
  }
}

TEST_F(ToneImportOperation, ABadFileSaysWhyAndSkipGoesOnWithTheNext) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: no such file
    ImportFileProblem::Kind kind;
  };
  // A WAVE file whose frames are wider than its samples allow.
  auto damaged = wave16(ramp(10, 1));
  damaged[32] = 3;  // block align
  const Case cases[] = {
      {"no such file", {}, ImportFileProblem::Kind::CannotOpen},
      {"not a sound file", std::vector<uint8_t>(80, 'x'), ImportFileProblem::Kind::NotSound},
      {"a damaged format chunk", damaged, ImportFileProblem::Kind::CannotDecode},
      {"no samples", wave16({}), ImportFileProblem::Kind::NoSamples},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskBuilder disk;
    MemoryVolume volume = openMemory(disk, prompts);
    questions = {};
    std::filesystem::path bad = c.bytes.empty() ? dir / "GONE.WAV" : wave("BAD.WAV", c.bytes);
    questions.files = {bad, wave("GOOD.WAV", wave16(ramp(100, 3)))};
    questions.badFile = BadFileChoice::Skip;
    ImportReport report = importWaveFiles(*volume, 0, questions);
    ASSERT_EQ(report.status, Status::Imported);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].kind, c.kind);
    EXPECT_EQ(report.skipped[0].file.path, bad);
    EXPECT_NE(report.skipped[0].describe().find(bad.string()), std::string::npos);
    if (c.kind == ImportFileProblem::Kind::CannotOpen) {
      EXPECT_EQ(report.skipped[0].file.reason, "No such file or directory");
      EXPECT_NE(report.skipped[0].describe().find("No such file"), std::string::npos);
    }
    // The good file takes the tone slot the bad one would have taken.
    ASSERT_EQ(report.tones.size(), 1u);
    EXPECT_EQ(report.tones[0].name, "GOOD");
    EXPECT_EQ(readSampleAddress(volume->toneBlock(0), tone::kEnd), 100u);
  }
}

TEST_F(ToneImportOperation, AFileTooBigIsCutToTheRoomLeftOrRefusedWhenNoneIs) {
  {
    DiskBuilder disk;
    disk.tone(0, "MOST", 0, 0, 17);
    MemoryVolume volume = openMemory(disk, prompts);
    questions.files = {wave("BIG.WAV", wave16(ramp(20000, 4)))};
    ImportReport report = importWaveFiles(*volume, 1, questions);
    ASSERT_EQ(report.status, Status::Imported);
    // One unit: 24576 bytes, less the extra slot.
    EXPECT_EQ(questions.log[3], "cut to 24574?");
    EXPECT_EQ(questions.log[4], "cut 0: 24574");
    EXPECT_EQ(report.tones[0].samples, 12287u);
    EXPECT_EQ(report.unitCount, 1);
  }
  {
    DiskBuilder disk;
    disk.tone(0, "FULL", 0, 0, 18).tone(1, "FULL", 1, 0, 18);
    MemoryVolume volume = openMemory(disk, prompts);
    questions = {};
    questions.files = {wave("SMALL.WAV", wave16(ramp(10, 4)))};
    ImportReport report = importWaveFiles(*volume, 2, questions);
    EXPECT_EQ(report.status, Status::MemoryFull);
    EXPECT_EQ(questions.log.back(), "cut to 0?");
    EXPECT_EQ(volume.blocks->writes, 0);
  }
}

// Each question once an import, at the first file that needs it, and its
// answer for every later file that does; a file at a tone rate keeps its
// samples whatever the answer.
TEST_F(ToneImportOperation, RateAndChannelsAreAskedOnceAtTheFirstFileThatNeedsThem) {
  DiskBuilder disk;
  MemoryVolume volume = openMemory(disk, prompts);
  auto sound = [&](const char* name, int format, int channels, int rate, size_t frames) {
    return wave(name, writeSound({format, channels, rate, rampSamples(frames, channels, 16)}));
  };
  questions.files = {
      sound("A30.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 30000, 3000),
      sound("B44.AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 44100, 4410),
      sound("C48.FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 4800),
      sound("D15.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 15000, 1500),
      sound("E22.WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050, 2205),
  };
  questions.rate = RateChoice::To15k;
  questions.channels = ChannelChoice::Mix;
  ImportReport report = importWaveFiles(*volume, 0, questions);
  ASSERT_EQ(report.status, Status::Imported);
  EXPECT_EQ(questions.log, (std::vector<std::string>{"bank?",
                                                     "file 0?",
                                                     "sized 0: 6000",
                                                     "next after 1?",
                                                     "file 1?",
                                                     "rate of B44.AIFF (44100)?",
                                                     "sized 1: 3000",
                                                     "next after 2?",
                                                     "file 2?",
                                                     "channels of C48.FLAC (2)?",
                                                     "sized 2: 3000",
                                                     "next after 3?",
                                                     "file 3?",
                                                     "sized 3: 3000",
                                                     "next after 4?",
                                                     "file 4?",
                                                     "sized 4: 3000",
                                                     "next after 5?",
                                                     "writing samples",
                                                     "reading A30.WAV",
                                                     "reading B44.AIFF",
                                                     "reading C48.FLAC",
                                                     "reading D15.WAV",
                                                     "reading E22.WAV",
                                                     "writing catalogue"}));
  // A at 30 kHz and D at 15 kHz as they are; the others at 15 kHz, 0.1 s each.
  const uint32_t samples[] = {3000, 1500, 1500, 1500, 1500};
  const uint8_t rateCodes[] = {0, 1, 1, 1, 1};
  ASSERT_EQ(report.tones.size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(report.tones[k].samples, samples[k]);
    EXPECT_EQ(report.tones[k].rateCode, rateCodes[k]);
    EXPECT_EQ(volume->toneBlock(report.tones[k].slot)[tone::kRateCode], rateCodes[k]);
  }
  // A's samples are the file's own, to the 12 bits a sample word keeps.
  const std::vector<int32_t> a = rampSamples(3000, 1, 16);
  for (uint32_t i = 0; i < 3000; ++i) {
    ASSERT_EQ(diskSample(*volume.disk, 0, 0, i), word(static_cast<int16_t>(a[i] >> 16))) << i;
  }
  // D, stereo at 15 kHz, is the mix of its channels.
  const std::vector<int32_t> d = rampSamples(1500, 2, 16);
  const uint32_t dStart = report.tones[3].start;
  for (uint32_t i = 0; i < 1500; ++i) {
    const int mix = ((d[2 * i] >> 16) + (d[2 * i + 1] >> 16)) / 2;
    ASSERT_NEAR(static_cast<int16_t>(diskSample(*volume.disk, 0, 0, dStart + i)),
                static_cast<int16_t>(word(static_cast<int16_t>(mix))), 16)
        << i;
  }
}

// Left out, a file lets the import go on: with files chosen, to the
// question whether another follows; at the cut also when the user would not
// cut it; and when nothing of it fits, straight to the writing.
TEST_F(ToneImportOperation, AFileLeftOutLetsTheOthersGoOn) {
  struct Case {
    const char* what;
    std::function<std::vector<std::filesystem::path>()> files;
    CutChoice cut;
    std::vector<std::string> log;
    std::vector<std::string> tones;
    ImportFileProblem::Kind kind;
  };
  auto small = [&](const char* name) { return wave(name, wave16(ramp(100, 1))); };
  const Case cases[] = {
      {"a bad file after a good one",
       [&] {
         return std::vector{small("ONE.WAV"), wave("BAD.WAV", std::vector<uint8_t>(80, 'x')),
                            small("TWO.WAV")};
       },
       CutChoice::Cut,
       {"file 0?", "sized 0: 200", "next after 1?", "file 1?", "bad file BAD.WAV?", "next after 1?",
        "file 1?", "sized 1: 200", "next after 2?"},
       {"ONE", "TWO"},
       ImportFileProblem::Kind::NotSound},
      {"one the user would not cut",
       [&] {
         return std::vector{small("ONE.WAV"),
                            wave("HUGE.WAV", wave16(std::vector<int16_t>(18 * 12288))),
                            small("TWO.WAV")};
       },
       CutChoice::Cancel,
       {"file 0?", "sized 0: 200", "next after 1?", "file 1?", "sized 1: 442368", "cut to 442164?",
        "bad file HUGE.WAV?", "next after 1?", "file 1?", "sized 1: 200", "next after 2?"},
       {"ONE", "TWO"},
       ImportFileProblem::Kind::TooBig},
      {"one without room beside the others",
       [&] {
         return std::vector{wave("FULL.WAV", wave16(std::vector<int16_t>(18 * 12288 - 1))),
                            small("TWO.WAV")};
       },
       CutChoice::Cut,
       {"file 0?", "sized 0: 442366", "next after 1?", "file 1?", "sized 1: 200", "cut to 0?",
        "bad file TWO.WAV?"},
       {"FULL"},
       ImportFileProblem::Kind::NoRoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskBuilder disk;
    MemoryVolume volume = openMemory(disk, prompts);
    questions = {};
    questions.bank = BankChoice::A;
    questions.files = c.files();
    questions.cut = c.cut;
    questions.badFile = BadFileChoice::Skip;
    ImportReport report = importWaveFiles(*volume, 0, questions);
    ASSERT_EQ(report.status, Status::Imported);
    const std::vector<std::string> asked(
        questions.log.begin() + 1,
        questions.log.begin() + 1 + static_cast<ptrdiff_t>(c.log.size()));
    EXPECT_EQ(asked, c.log);
    EXPECT_EQ(questions.log[c.log.size() + 1], "writing samples");
    std::vector<std::string> names;
    for (const ImportedTone& t : report.tones) names.push_back(t.name);
    EXPECT_EQ(names, c.tones);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].kind, c.kind);
    EXPECT_EQ(catalogueProblems(*volume.disk), "");
  }
}

TEST_F(ToneImportOperation, AToneFileBesideTheWaveGivesItsParameters) {
  DiskBuilder disk;
  MemoryVolume volume = openMemory(disk, prompts);
  std::array<uint8_t, kToneBlockBytes> stored{};
  for (int i = 0; i < kToneBlockBytes; ++i)
    stored[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 40);
  stored[tone::kLoopMode] = 1;
  std::vector<uint8_t> ton = {'R', 'T', 'O', 'N', 1, 0};
  ton.insert(ton.end(), stored.begin(), stored.end());
  dir.write("Flute.Ton", ton);
  questions.files = {wave("flute.wav", wave16(ramp(300, 5)))};
  ImportReport report = importWaveFiles(*volume, 0, questions);
  ASSERT_EQ(report.status, Status::Imported);
  EXPECT_TRUE(report.tones[0].fromToneFile);
  const uint8_t* b = volume->toneBlock(0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 8), "flute   ");
  EXPECT_EQ(b[tone::kOutLevel], stored[tone::kOutLevel]);
  EXPECT_EQ(b[tone::kLoopMode], 1);
  EXPECT_EQ(b[tone::kBank], 0);
}

// The floppy refuses the first sample block (write-protected) and the user
// cancels: nothing of the catalogue changes, on the disk or in the buffers.
TEST_F(ToneImportOperation, OnTheFloppyACancelledWriteLeavesTheCatalogueAsItWas) {
  DiskBuilder disk;
  disk.tone(0, "OLD", 0, 0, 1);
  FloppyVolume volume(disk, prompts);
  const std::vector<uint8_t> before = volume.floppy.disk;
  questions.files = {wave("A.WAV", wave16(ramp(5000, 6)))};
  volume.floppy.failNext(diskstatus::kWriteProtected, 5);
  prompts.answer({Answer::Right});
  ImportReport report = importWaveFiles(*volume, 1, questions);
  EXPECT_EQ(report.status, Status::SamplesFailed);
  EXPECT_EQ(report.outcome, SectorOutcome::WriteProtectCancelled);
  EXPECT_EQ(report.outcome.sector, firstSectorOfUnit(0, 1));
  EXPECT_EQ(volume.floppy.disk, before);
  EXPECT_EQ(bufferDifference(*volume, before), "");
  EXPECT_TRUE(prompts.allAnswered());

  // Unprotected, the same import goes through.
  questions = {};
  questions.files = {dir / "A.WAV"};
  report = importWaveFiles(*volume, 1, questions);
  ASSERT_EQ(report.status, Status::Imported);
  EXPECT_EQ(diskSample(volume.floppy.disk, 0, 1, 0), word(ramp(1, 6)[0]));
  EXPECT_EQ(catalogueProblems(volume.floppy.disk), "");
  EXPECT_EQ(bufferDifference(*volume, volume.floppy.disk), "");
}

// Two files into bank B behind a tone: four sample blocks and the two
// catalogue writes. Whichever fails, the import reports it with its sector
// and the disk keeps its catalogue; the buffers say what the disk holds.
TEST_F(ToneImportOperation, EveryFailingTransferStopsTheImportAndLeavesTheCatalogueReadable) {
  DiskBuilder disk;
  disk.noisySamples(5).tone(0, "MAIN", 1, 0, 2).tone(1, "SUB", 1, 0, 2, 0).tone(2, "A", 0, 0, 3);
  ASSERT_EQ(catalogueProblems(disk.bytes()), "");
  const std::vector<std::filesystem::path> files = {wave("ONE.WAV", wave16(ramp(4000, 1))),
                                                    wave("TWO.WAV", wave16(ramp(3000, 2)))};
  auto run = [&](MemoryVolume& volume) {
    questions = {};
    questions.bank = BankChoice::B;
    questions.files = files;
    return importWaveFiles(*volume, 4, questions);
  };
  MemoryVolume clean = openMemory(disk, prompts);
  ASSERT_EQ(run(clean).status, Status::Imported);
  const TransferCount count = transfersOf(*clean.blocks);
  ASSERT_EQ(count.writes, 4 + 2);

  for (const Fault& fault : everyFault(count)) {
    SCOPED_TRACE(fault.label());
    MemoryVolume volume = openMemory(disk, prompts);
    fault.injectInto(*volume.blocks);
    ImportReport report = run(volume);
    EXPECT_FALSE(report.done());
    EXPECT_EQ(report.status, fault.k <= 4 ? Status::SamplesFailed : Status::CatalogueFailed);
    expectNamesSector(report.outcome);
    EXPECT_EQ(catalogueOf(*volume.disk), catalogueOf(disk.bytes()));
    EXPECT_EQ(catalogueProblems(*volume.disk), "");
    EXPECT_EQ(bufferDifference(*volume, *volume.disk), "");
  }
}

}  // namespace
}  // namespace tonarc::testing
