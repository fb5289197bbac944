// The patch view's picture of a patch's layers, P (the patch to the PC as
// SFZ) and Ins (a patch from sound files).

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "instrument/instrument_disk.h"
#include "shell/app.h"
#include "support/app_harness.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"
#include "support/wave_bytes.h"
#include "terminal/cp437.h"
#include "terminal/headless_console.h"
#include "volume/disk_layout.h"
#include "volume/tone_record.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kIns = 0x52;

// The column of a key on the picture's keyboard (C2, key 36, at column 7).
int keyColumn(int key) {
  const int kInOctave[12] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};
  return 7 + 14 * ((key - 36) / 12) + kInOctave[(key - 36) % 12];
}

char markAt(const AppHarness& h, int layer, int key) {
  return static_cast<char>(h.cell(20 + layer, keyColumn(key)).ch);
}

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The pure-tone disk on the floppy of drive 1, the patch view on.
struct PatchScreen : AppHarness {
  PatchScreen() : PatchScreen(pureToneDisk()) {}
  explicit PatchScreen(DiskBuilder disk) {
    floppy.disk = disk.bytes();
    console.type("d\r");
    EXPECT_FALSE(runScript());
  }
  // S, then the keys the patch view reads: when the keys run out the
  // script stops inside the view, and the next one starts with S again.
  void view(std::string_view keys, int downs = 0) {
    console.type("s");
    for (int k = 0; k < downs; ++k) console.extended(kDown);
    console.type(keys);
    EXPECT_FALSE(runScript());
  }
  fs::path instruments() const { return home.path() / "INSTRUMENTS"; }
};

TEST(PatchFiles, TheViewShowsTheKeyModeAndWhichKeysPlayWhichTone) {
  PatchScreen h;
  h.view("");
  // SPLIT: layer 1 plays LOW (tone 1) up to E4 and HIGH (tone 2) from F4;
  // layer 2 plays LOW everywhere.
  EXPECT_EQ(h.text(17, 20, 19), "Key mode: Normal   ");
  EXPECT_EQ(h.text(18, 39, 40), "T1: A1 B2           T2: A1              ");
  EXPECT_EQ(markAt(h, 0, 36), 'A');
  EXPECT_EQ(markAt(h, 0, 64), 'A');
  EXPECT_EQ(markAt(h, 0, 65), 'B');
  EXPECT_EQ(markAt(h, 0, 96), 'B');
  for (int key : {36, 61, 64, 65, 96}) EXPECT_EQ(markAt(h, 1, key), 'A') << key;
  // The gaps between E and F and between B and C keep the picture.
  EXPECT_EQ(h.text(20, 12, 1), "│");
  EXPECT_EQ(h.text(21, 20, 1), "│");

  // SWITCH: V-Sw at 64, LOW on layer 1 and HIGH on layer 2.
  h.view("", 1);
  EXPECT_EQ(h.text(17, 20, 19), "Key mode: V-Sw 64  ");
  EXPECT_EQ(h.text(18, 39, 40), "T1: A1              T2: B2              ");
  EXPECT_EQ(markAt(h, 0, 65), 'A');
  EXPECT_EQ(markAt(h, 1, 65), 'B');

  // A drive without a disk shows the picture alone.
  h.view("\t");
  EXPECT_EQ(h.text(17, 20, 19), std::string(19, ' '));
  EXPECT_EQ(h.text(18, 39, 40), "T1:                 T2:                 ");
  EXPECT_EQ(h.text(20, 7, 6), " █ █ │");

  // Tab back, then T gives the tone view its rows back.
  h.console.type("\t");
  EXPECT_FALSE(h.runScript());
  h.view("t");
  EXPECT_EQ(h.text(17, 39, 1), "│");
  EXPECT_EQ(h.text(19, 40, 14), "SubTone Number");
}

// A blank disk's patches hold tone bytes 0, which name the free slot 1:
// no key plays anything, and the picture says so.
TEST(PatchFiles, KeysThatNameAFreeSlotKeepTheBarePicture) {
  PatchScreen h{DiskBuilder()};
  h.view("");
  EXPECT_EQ(h.text(17, 20, 19), "Key mode: Normal   ");
  EXPECT_EQ(h.text(18, 39, 40), "T1:                 T2:                 ");
  EXPECT_EQ(h.text(20, 7, 6), " █ █ │");
  EXPECT_EQ(h.text(21, 7, 6), " │ │ │");
}

TEST(PatchFiles, ManyTonesOnALayerAreCountedOnceTheLegendIsFull) {
  DiskBuilder disk = pureToneDisk();
  for (int slot = 2; slot < 8; ++slot) disk.tone(slot, "T", 0, 4 + slot, 1);
  putPatch(disk, 2, "MANY", PatchKeyMode::Unison, 64,
           {{12, 0}, {40, 1}, {50, 2}, {60, 3}, {70, 4}, {80, 5}, {90, 6}}, {{12, 7}});
  PatchScreen h(disk);
  h.view("", 2);
  EXPECT_EQ(h.text(17, 20, 19), "Key mode: Unison   ");
  EXPECT_EQ(h.text(18, 43, 15), "A1 B2 C3 D4 +3 ");
  EXPECT_EQ(h.text(18, 63, 15), "H8             ");
  EXPECT_EQ(markAt(h, 0, 90), 'G');
}

TEST(PatchFiles, PWritesThePatchAsSfzWithItsSamplesAndAsksBeforeReplacing) {
  PatchScreen h;
  h.view("p");
  const fs::path folder = h.instruments() / "SPLIT";
  EXPECT_EQ(h.row(23), messageRow("Wrote INSTRUMENTS/SPLIT: SPLIT.sfz and 2 WAVE files."));
  const auto written = folderState(folder);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_TRUE(written.count("LOW.wav") && written.count("HIGH.wav"));
  const std::string& sfz = written.at("SPLIT.sfz");
  EXPECT_NE(sfz.find("lokey=65"), std::string::npos) << sfz;
  EXPECT_NE(sfz.find("sample=HIGH.wav"), std::string::npos) << sfz;
  EXPECT_EQ(h.floppy.writes, 0) << "the disk is only read";

  std::ofstream(folder / "SPLIT.sfz") << "mine";
  // Again: Esc keeps what is there.
  h.view("p\x1b");
  EXPECT_EQ(fileText(folder / "SPLIT.sfz"), "mine");
  EXPECT_EQ(h.row(23).substr(0, 10), " Patches: ") << "the view's own keys come back";
  // New name: a folder of its own beside it.
  h.view("p\r");
  EXPECT_EQ(folderState(h.instruments() / "SPLIT-2"), written);
  EXPECT_EQ(h.row(23), messageRow("Wrote INSTRUMENTS/SPLIT-2: SPLIT.sfz and 2 WAVE files."));
  // Replace.
  h.console.type("sp");
  h.console.extended(kLeft);
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(folderState(folder), written);
  EXPECT_FALSE(fs::exists(h.instruments() / "SPLIT-3"));
}

TEST(PatchFiles, PForAPatchWithoutTonesWritesNothing) {
  DiskBuilder disk = pureToneDisk();
  putPatch(disk, 2, "NONE", PatchKeyMode::Normal, 64, {}, {});
  PatchScreen h(disk);
  h.view("p", 2);
  EXPECT_EQ(h.row(23), messageRow("Patch 3 (NONE) names no tone of the disk: nothing to write."));
  EXPECT_FALSE(fs::exists(h.instruments()));
}

// The application with file calls that fail where a test says.
struct FaultyPatchScreen : AppHarness {
  FaultyPatchScreen() : AppHarness(false) {
    floppy.disk = pureToneDisk().bytes();
    app.startUp();
    console.type("d\r");
    run();
  }
  bool run() { return runScript(); }
  std::string status() const { return row(23); }
};

TEST(PatchFiles, AFileCallThatFailsDuringPLeavesTheFolderAsItWas) {
  // A first export, where the folders are new, and one that replaces old files.
  for (const bool replacing : {false, true}) {
    auto prepare = [&](FaultyPatchScreen& s) {
      if (!replacing) return;
      const fs::path folder = s.home.path() / "INSTRUMENTS" / "SPLIT";
      fs::create_directories(folder);
      for (const char* name : {"SPLIT.sfz", "LOW.wav", "HIGH.wav"}) {
        std::ofstream(folder / name) << "old " << name;
      }
    };
    auto answer = [&](FaultyPatchScreen& s) {
      s.console.type("sp");
      if (replacing) {
        s.console.extended(kLeft);
        s.console.type("\r");
      }
      s.run();
    };
    int calls = 0;
    {
      FaultyPatchScreen counting;
      prepare(counting);
      counting.ops.calls = 0;
      answer(counting);
      ASSERT_EQ(counting.status().substr(0, 6), " Wrote");
      calls = counting.ops.calls;
    }
    // The last call flushes the folder once every name is given.
    ASSERT_GT(calls, 3);
    for (int k = 1; k < calls; ++k) {
      const std::string what = (replacing ? "replacing, call " : "new, call ") + std::to_string(k);
      FaultyPatchScreen s;
      prepare(s);
      const auto before = folderState(s.home.path() / "INSTRUMENTS");
      s.ops = FaultyOps(FaultyOps::Mode::FailAt, k, EIO);
      answer(s);
      EXPECT_EQ(folderState(s.home.path() / "INSTRUMENTS"), before) << what;
      EXPECT_NE(
          s.status().find("cannot write: Input/output error; INSTRUMENTS/SPLIT is as it was."),
          std::string::npos)
          << what << ": " << s.status();
      if (!replacing) {
        EXPECT_FALSE(fs::exists(s.home.path() / "INSTRUMENTS")) << what;
      }
    }
  }
}

std::vector<int16_t> sine(int count, double hz) {
  std::vector<int16_t> s;
  for (int i = 0; i < count; ++i) {
    s.push_back(static_cast<int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * hz * i / 30000.0))));
  }
  return s;
}

// An empty disk, patch 1 selected, two samples named by note in WAVES.
struct BuildScreen : PatchScreen {
  explicit BuildScreen(DiskBuilder disk = DiskBuilder(), uint32_t rate = 30000)
      : PatchScreen(std::move(disk)) {
    home.write("WAVES/PIANO-C4.wav", wave16(sine(3000, 261.6), rate));
    home.write("WAVES/PIANO-C5.wav", wave16(sine(3000, 523.3), rate));
    before = floppy.disk;
  }
  const ToneDirectoryEntry& entry(int slot) const {
    return const_cast<App&>(app).drives().drive1().volume->toneDirectory[static_cast<size_t>(slot)];
  }
  // Ins, RAM A, both files, Esc: the patch built.
  void build() {
    console.type("s");
    console.extended(kIns);
    console.type("\r\r");
    console.extended(kDown);
    console.type("\r\x1b");
  }
  const PatchRecord& record(int p) const {
    return *reinterpret_cast<const PatchRecord*>(floppy.disk.data() + sectors::kPatchArea * 512 +
                                                 p * kPatchBytes);
  }
  // The catalogue and the patches on the disk as before Ins.
  void expectCatalogueAsBefore(const std::string& what) const {
    for (auto [sector, count] :
         {std::pair{sectors::kPatchArea, 8}, std::pair{sectors::kToneParameterArea, 8},
          std::pair{sectors::kToneDirectory, 1}}) {
      EXPECT_EQ(std::memcmp(floppy.disk.data() + sector * 512, before.data() + sector * 512,
                            static_cast<size_t>(count) * 512),
                0)
          << what << ": sector " << sector;
    }
  }
  std::vector<uint8_t> before;
};

TEST(PatchFiles, InsBuildsTheSelectedPatchFromSoundFilesNamedByNote) {
  BuildScreen h;
  h.build();
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.row(23), messageRow("Patch 1 (PIANO): built of tones 1, 2."));
  const PatchRecord& patch = h.record(0);
  EXPECT_EQ(std::string(patch.name.begin(), patch.name.begin() + 5), "PIANO");
  EXPECT_EQ(patch.keyMode, 0);
  // Keys up to F#4 go to C4's tone, the tie at F#4 upward.
  EXPECT_EQ(patch.toneAt(0, 12), 0);
  EXPECT_EQ(patch.toneAt(0, 65), 0);
  EXPECT_EQ(patch.toneAt(0, 66), 1);
  EXPECT_EQ(patch.toneAt(0, 120), 1);
  // The view shows the new patch's name and zones.
  EXPECT_EQ(h.text(1, 41, 12), "PIANO       ");
  EXPECT_EQ(markAt(h, 0, 65), 'A');
  EXPECT_EQ(markAt(h, 0, 66), 'B');
  EXPECT_EQ(h.text(18, 43, 6), "A1 B2 ");
  // And the tone list has its tones when T goes back.
  h.view("t");
  EXPECT_EQ(h.text(2, 41, 8), "PIANO-C4");
  EXPECT_EQ(h.text(3, 41, 8), "PIANO-C5");
}

TEST(PatchFiles, InsTakesOneSfzFileWithItsKeyRanges) {
  BuildScreen h;
  const std::string sfz =
      "<region> sample=PIANO-C5.wav lokey=0 hikey=50 pitch_keycenter=72\n"
      "<region> sample=PIANO-C4.wav lokey=51 hikey=127 pitch_keycenter=60\n";
  h.home.write("WAVES/PAD.sfz", std::vector<uint8_t>(sfz.begin(), sfz.end()));
  // RAM A; PAD.sfz is the first file listed, and ends the choice.
  h.console.type("s");
  h.console.extended(kIns);
  h.console.type("\r\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.row(23), messageRow("Patch 1 (PAD): built of tones 1, 2."));
  const PatchRecord& patch = h.record(0);
  EXPECT_EQ(patch.toneAt(0, 50), 0);
  EXPECT_EQ(patch.toneAt(0, 51), 1);
  EXPECT_EQ(h.entry(0).origTone, 72);
  EXPECT_EQ(h.entry(1).origTone, 60);
}

TEST(PatchFiles, InsAsksTheBankAndWhatBecomesOfAFileOfAnotherRate) {
  BuildScreen h(DiskBuilder(), 44100);
  h.console.type("s");
  h.console.extended(kIns);
  h.console.extended(kRight);  // RAM B
  h.console.type("\r\r");
  h.console.extended(kDown);
  h.console.type("\r\x1b");
  h.console.extended(kRight);  // To 15 kHz
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.row(23), messageRow("Patch 1 (PIANO): built of tones 1, 2."));
  for (int slot : {0, 1}) {
    EXPECT_EQ(h.entry(slot).bank, 1) << slot;
    EXPECT_EQ(h.entry(slot).rateCode, 1) << slot << ": 15 kHz";
  }
}

TEST(PatchFiles, InsOnAPatchInUseAsksFirstAndKeepsItsTones) {
  BuildScreen h(pureToneDisk());
  h.console.type("s");
  h.console.extended(kIns);
  h.console.extended(kRight);  // Stop!
  h.console.type("\r");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.floppy.disk, h.before);
  EXPECT_EQ(h.text(1, 41, 12), "SPLIT       ");

  // Go on, RAM A, both files.
  h.console.type("s");
  h.console.extended(kIns);
  h.console.type("\r\r\r");
  h.console.extended(kDown);
  h.console.type("\r\x1b");
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.text(1, 41, 12), "PIANO       ");
  EXPECT_EQ(h.record(0).toneAt(0, 60), 2);
  EXPECT_EQ(h.entry(0).name[0], 'L') << "LOW stays";
  EXPECT_EQ(h.entry(1).name[0], 'H') << "HIGH stays";
}

TEST(PatchFiles, InsCancelledOnTheWayWritesNothing) {
  struct Case {
    const char* what;
    void (*keys)(HeadlessConsole&);
  };
  const Case cases[] = {
      {"Esc for the bank", [](HeadlessConsole& c) { c.type("\x1b"); }},
      {"no file chosen", [](HeadlessConsole& c) { c.type("\r\x1b"); }},
  };
  for (const Case& c : cases) {
    BuildScreen h;
    h.console.type("s");
    h.console.extended(kIns);
    c.keys(h.console);
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(h.floppy.disk, h.before) << c.what;
    EXPECT_EQ(h.app.drives().drive1().volume->patchArea[0].keyMode, 0) << c.what;
  }
}

TEST(PatchFiles, AWriteThatFailsDuringInsLeavesTheCatalogueAndThePatchesAsTheyWere) {
  // The transfers of a whole Ins, S's reading of the patches first.
  std::vector<FakeDiskette::Access> transfers;
  {
    BuildScreen counting;
    const size_t before = counting.floppy.log.size();
    counting.build();
    EXPECT_FALSE(counting.runScript());
    transfers.assign(counting.floppy.log.begin() + static_cast<long>(before),
                     counting.floppy.log.end());
  }
  int writes = 0;
  for (size_t k = 0; k < transfers.size(); ++k) {
    if (!transfers[k].write) continue;
    ++writes;
    const std::string what = "transfer " + std::to_string(k + 1);
    BuildScreen h;
    // Each transfer before it goes through; it finds no disk five times,
    // and Cancel gives it up.
    for (size_t ok = 0; ok < k; ++ok) h.floppy.failNext(diskstatus::kOk);
    h.floppy.failNext(diskstatus::kTimeout, 5);
    h.build();
    h.console.extended(kRight);
    h.console.type("\r");
    EXPECT_FALSE(h.runScript());
    h.expectCatalogueAsBefore(what);
    EXPECT_NE(h.row(23).find("nothing is written"), std::string::npos) << what << ": " << h.row(23);
    EXPECT_EQ(h.text(1, 41, 12), "            ") << what;
  }
  EXPECT_GT(writes, 2);
}

// An image of D_IMAGES in drive 1, its file calls failing where a test says,
// and two samples named by note in WAVES.
struct ImageBuildScreen : AppHarness {
  ImageBuildScreen() : AppHarness(false) {
    app.startUp();
    home.write("D_IMAGES/LIB.sdk", DiskBuilder().bytes());
    home.write("WAVES/PIANO-C4.wav", wave16(sine(3000, 261.6)));
    home.write("WAVES/PIANO-C5.wav", wave16(sine(3000, 523.3)));
    console.type("d");
    console.extended(kRight);
    console.type("\r\r");
    run();
  }
  void build() {
    console.type("s");
    console.extended(kIns);
    console.type("\r\r");
    console.extended(kDown);
    console.type("\r\x1b");
    run();
  }
  bool run() { return runScript(); }
  std::vector<uint8_t> image() const { return ScratchDir::read(home.path() / "D_IMAGES/LIB.sdk"); }
};

TEST(PatchFiles, AFileCallThatFailsDuringInsLeavesTheImageAsItWasOrWhole) {
  std::vector<uint8_t> built;
  int calls = 0;
  {
    ImageBuildScreen counting;
    ASSERT_EQ(counting.text(3, 24, 8), "LIB.sdk ");
    counting.ops.calls = 0;
    counting.build();
    ASSERT_EQ(counting.text(1, 41, 12), "PIANO       ");
    calls = counting.ops.calls;
    built = counting.image();
  }
  ASSERT_GT(calls, 2);
  int keptAsItWas = 0;
  for (int k = 1; k <= calls; ++k) {
    const std::string what = "call " + std::to_string(k);
    ImageBuildScreen s;
    const std::vector<uint8_t> before = s.image();
    s.ops = FaultyOps(FaultyOps::Mode::FailAt, k, EIO);
    s.build();
    const std::vector<uint8_t> now = s.image();
    ASSERT_EQ(now.size(), before.size()) << what;
    // The samples go into free units before the catalogue names them, so a
    // failure may leave some of them there, unnamed: the catalogue and every
    // other byte are as they were, or the whole change is in.
    const size_t samplesFrom = size_t{kSectorBytes} * firstSectorOfUnit(0, 0);
    bool asItWas = now != built;
    for (size_t i = 0; i < now.size() && asItWas; ++i) {
      asItWas = now[i] == before[i] || (i >= samplesFrom && now[i] == built[i]);
    }
    ASSERT_TRUE(now == built || asItWas) << what << ": the image is half written";
    if (asItWas) {
      ++keptAsItWas;
      EXPECT_EQ(s.text(1, 41, 12), "            ")
          << what << ": the view shows no patch the image lacks";
    }
  }
  EXPECT_GT(keptAsItWas, 0);
}

}  // namespace
}  // namespace tonarc::testing
