#include <gtest/gtest.h>

#include <fstream>

#include "terminal/cp437.h"
#include "shell/screen_template.h"
#include "support/app_harness.h"
#include "support/disk_builder.h"
#include "support/memory_blocks.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

TEST(MainScreen, StartsWithTemplateStatusRowsAndLamps) {
  AppHarness h;
  for (int r = 0; r <= 22; ++r) {
    std::string want = screenTemplateRow(r);
    if (r == 2 || r == 14) want[2] = static_cast<char>(0xDD);  // the lit lamps
    EXPECT_EQ(h.row(r), utf8FromCp437(want)) << "row " << r;
  }
  EXPECT_EQ(h.row(23), " " + std::string(messageText(1)) +
                           std::string(80 - 1 - messageText(1).size(), ' '));
  EXPECT_EQ(h.text(24, 0, 40), " Tonarchivator for Roland W30 V3.5 Beta ");
  EXPECT_EQ(h.cell(23, 1).attr, 0x0F);
  EXPECT_EQ(h.cell(24, 1).attr, 0x70);
  for (int c = 30; c < 34; ++c) EXPECT_EQ(h.cell(24, c).attr, 0x5F) << c;
  EXPECT_EQ(h.cell(24, 34).attr, 0x70);

  // Tone lamp lit, Tempo lamp blinking green, the others dark.
  EXPECT_EQ(h.cell(2, 2), (Cell{0xDD, 0x06}));
  EXPECT_EQ(h.cell(14, 2), (Cell{0xDD, 0x82}));
  for (int r : {5, 8, 11}) EXPECT_EQ(h.cell(r, 2), (Cell{0xB3, 0x07})) << r;
  for (auto [r, ch] : {std::pair{2, 'T'}, {5, 'S'}, {8, 'M'}, {11, 'I'}}) {
    EXPECT_EQ(h.cell(r, 4), (Cell{static_cast<uint8_t>(ch), 0x0F})) << r;
  }

  // DRIVE 1 is active: its title and the bar on its tone 1.
  for (int c = 9; c <= 31; ++c) {
    uint8_t want = (c >= 10 && c <= 30) ? 0x1B : 0x07;
    EXPECT_EQ(h.cell(0, c).attr, want) << c;
    EXPECT_EQ(h.cell(7, c).attr, 0x07) << c;
  }
  for (int c = 39; c <= 50; ++c) {
    EXPECT_EQ(h.cell(2, c).attr, (c >= 40 && c <= 49) ? 0x1B : 0x07) << c;
  }
  EXPECT_EQ(h.text(0, 49, 2), "  ");  // no header number without a disk
  EXPECT_FALSE(h.console.screen().cursorVisible);
}

TEST(MainScreen, CreatesTheWorkingDirectories) {
  AppHarness h;
  for (const char* dir : {"D_IMAGES", "WAVES", "SEQUENCE"}) {
    EXPECT_TRUE(std::filesystem::is_directory(h.home.path() / dir)) << dir;
  }
}

struct KeyCase {
  const char* what;
  uint8_t key;
  uint8_t scanCode;
  int entry;  // index into the key table, -1 for none
};

// The command line's image argument: DRIVE 1 shows it from the start, as D
// and FILE would; one that cannot be opened or read leaves the panel empty
// and says why.
TEST(MainScreen, StartsWithTheImageGivenInDriveOne) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // none: no file
    std::string source;          // the Source field
    std::string tone1;
    std::string status;          // row 23 from column 1, its start
  };
  DiskBuilder w30;
  w30.tone(0, "ARGTONE", 0, 0, 2).memo({"FROM ARG"});
  const Case cases[] = {
      {"a W-30 disk", w30.bytes(), "ARG.SDK        ", "ARGTONE ", std::string(messageText(1))},
      {"no file", {}, "               ", "        ", "ARG.SDK: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness h(false);
    const auto image = h.home.path() / "ARG.SDK";
    if (!c.bytes.empty()) {
      std::ofstream(image, std::ios::binary)
          .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    h.app.openAtStart(image);
    h.app.startUp();
    EXPECT_EQ(h.text(3, 24, 15), c.source);
    EXPECT_EQ(h.text(2, 41, 8), c.tone1);
    EXPECT_EQ(h.row(23).substr(1, c.status.size()), c.status);
    if (c.bytes.empty()) continue;
    EXPECT_EQ(h.text(17, 11, 8), "FROM ARG");
    EXPECT_EQ(h.text(1, 24, 5), "W-30 ");
    EXPECT_EQ(&h.app.drives().active(), &h.app.drives().drive1());
  }
}

TEST(KeyCommandTable, MatchesKeysInTableOrder) {
  const KeyCase cases[] = {
      {"Enter", 0x0D, 0, 0},        {"Tab", 0x09, 0, 1},         {"z", 'z', 0, 2},
      {"Z", 'Z', 0, 2},             {"s", 's', 0, 3},            {"S", 'S', 0, 3},
      {"d", 'd', 0, 4},             {"D", 'D', 0, 4},            {"a", 'a', 0, 5},
      {"A", 'A', 0, 5},             {"f", 'f', 0, 6},            {"F", 'F', 0, 6},
      {"i", 'i', 0, 7},             {"I", 'I', 0, 7},            {"m", 'm', 0, 8},
      {"M", 'M', 0, 8},             {"p", 'p', 0, 9},            {"P", 'P', 0, 9},
      {"c", 'c', 0, 10},            {"C", 'C', 0, 10},           {"g", 'g', 0, 11},
      {"G", 'G', 0, 11},            {"Del", 0, 0x53, 12},        {"Ins", 0, 0x52, 13},
      {"Up", 0, 0x48, 14},          {"Down", 0, 0x50, 15},       {"Left", 0, 0x4B, 16},
      {"Right", 0, 0x4D, 17},       {"Esc", 0x1B, 0, 18},
      // Plain letters that equal a first key byte of an extended entry.
      {"plain R is Ins", 'R', 0, 13}, {"plain H is Up", 'H', 0, 14}, {"plain K is Left", 'K', 0, 16},
      // Extended keys match first key bytes of all entries.
      {"Alt+3 is Z", 0, 0x7A, 2},   {"Ctrl+Left is S", 0, 0x73, 3}, {"Ctrl+F4 is A", 0, 0x61, 5},
      {"F1", 0, 0x3B, -1},          {"x", 'x', 0, -1},           {"Ctrl+C", 0x03, 0, -1},
      {"space", ' ', 0, 19},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(App::findKeyCommand(c.key, c.scanCode), c.entry) << c.what;
  }
}

TEST(CommandLoop, UnmatchedKeysChangeNothing) {
  AppHarness h;
  CellScreen before = h.console.screen();
  h.console.extended(0x3B);  // F1
  h.console.type("x");
  h.console.key(0x03);
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(screenDiff(h.console.screen(), before), "");
}

TEST(QuitDialog, EscOpensItWhereTheMessageRowAsks) {
  AppHarness h;
  h.console.key(0x1B);
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.text(9, 32, 19), "╔═════════════════╗");
  EXPECT_EQ(h.text(10, 32, 19), "║ Continue  Quit! ║");
  EXPECT_EQ(h.text(11, 32, 19), "╚═════════════════╝");
  for (int c = 33; c <= 42; ++c) EXPECT_EQ(h.cell(10, c).attr, 0x07) << c;
  EXPECT_EQ(h.cell(10, 43).attr, 0x70);
  EXPECT_EQ(h.row(23).substr(1, messageText(1).size()), messageText(1));
}

TEST(QuitDialog, ContinueOrEscLeavesEverythingAsItWas) {
  for (std::string keys : {std::string("\x1b\x1b"), std::string("\x1b\r")}) {
    AppHarness h;
    // A first command settles the fields the steps around every command paint.
    h.console.extended(0x48);
    EXPECT_FALSE(h.runScript());
    CellScreen before = h.console.screen();
    h.console.type(keys);
    EXPECT_FALSE(h.runScript());
    EXPECT_FALSE(h.app.quitRequested());
    EXPECT_EQ(screenDiff(h.console.screen(), before), "");
  }
}

TEST(QuitDialog, QuitEndsTheProgramWithExitCodeZero) {
  HeadlessConsole console;
  FakeDiskette floppy;
  ScratchDir home;
  App app(console, floppy, home.path());
  console.key(0x1B);
  console.extended(0x4D);
  console.key(0x0D);
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(console.pendingKeys(), 0u);
  // The screen is handed back cleared, with the cursor shown again.
  EXPECT_EQ(console.screen().rowText(0), std::string(80, ' '));
  EXPECT_TRUE(console.screen().cursorVisible);
}

TEST(SwitchDrive, TabMovesTitleAndBarAndBack) {
  AppHarness h;
  h.console.key(0x09);
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(&h.app.drives().active(), &h.app.drives().drive2());
  EXPECT_EQ(h.cell(0, 10).attr, 0x07);
  EXPECT_EQ(h.cell(7, 10).attr, 0x1B);
  EXPECT_EQ(h.cell(7, 30).attr, 0x1B);
  EXPECT_EQ(h.cell(2, 40).attr, 0x09);  // drive 1's bar painted back
  for (int c = 60; c <= 69; ++c) EXPECT_EQ(h.cell(2, c).attr, 0x1B) << c;

  h.console.key(0x09);
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(&h.app.drives().active(), &h.app.drives().drive1());
  EXPECT_EQ(h.cell(0, 10).attr, 0x1B);
  EXPECT_EQ(h.cell(7, 10).attr, 0x07);
  EXPECT_EQ(h.cell(2, 40).attr, 0x1B);
  EXPECT_EQ(h.cell(2, 60).attr, 0x09);
}

TEST(AboutPage, ShowsHelpAndClosesOnAnyKey) {
  AppHarness h;
  h.console.extended(0x48);
  EXPECT_FALSE(h.runScript());
  CellScreen before = h.console.screen();
  h.console.type("a");
  h.console.snapshot();
  h.console.type("q");
  EXPECT_FALSE(h.runScript());
  ASSERT_EQ(h.console.snapshots().size(), 1u);
  const CellScreen& page = h.console.snapshots()[0];
  auto text = [&](int r, int c, int w) {
    std::string bytes;
    for (int k = c; k < c + w; ++k) bytes += static_cast<char>(page.at(r, k).ch);
    return utf8FromCp437(bytes);
  };
  EXPECT_EQ(text(2, 4, 2), "╔═");
  EXPECT_EQ(text(22, 73, 2), "═╝");
  EXPECT_EQ(text(3, 20, 36), "░▒▓ Tonarchivator for Roland W30 ▓▒░");
  EXPECT_EQ(text(5, 6, 67), "Global Options: [T] - Tone Editor                [S] - Sound Editor");
  EXPECT_EQ(text(9, 6, 66), "              [Ins] - Insert waves to Roland   [Del] - delete tone");
  EXPECT_EQ(text(10, 6, 65), "                [G] - MIDI songs to and from W30 [P] - tone to PC");
  // The version, for a terminal without the title row.
  EXPECT_EQ(text(20, 20, 38), "Tonarchivator for Roland W30 V3.5 Beta");
  EXPECT_EQ(page.at(5, 6).attr, 0x1F);
  EXPECT_EQ(screenDiff(h.console.screen(), before), "");
}

// A sound disk put straight into drive 1's buffers.
void loadSoundDisk(App& app, Panel& drive) {
  drive.volume = std::make_unique<Volume>(
      std::make_unique<MemoryBlocks>(std::make_shared<std::vector<uint8_t>>()), app.prompts());
  drive.volume->assumeIdentity({ModelKind::W30, {'W', '-', '3', '0', ' '}, DiskType::SoundAndSong});
  for (int slot = 0; slot < 32; ++slot) fillFreeSlotTemplate(drive.volume->toneBlock(slot), slot);
  uint8_t* main = drive.volume->toneBlock(2);  // tone 3: a main tone, 15 kHz, bank B
  main[tone::kSubtone] = 0;
  main[tone::kBank] = 1;
  main[tone::kRateCode] = 1;
  main[tone::kFirstUnit] = 4;
  main[tone::kUnitCount] = 7;
  uint8_t* sub = drive.volume->toneBlock(16);  // tone 17: a subtone of tone 3
  sub[tone::kSubtone] = 1;
  sub[tone::kRateCode] = 1;
  sub[tone::kMainTone] = 2;
  sub[tone::kBank] = 1;
  sub[tone::kFirstUnit] = 4;
  sub[tone::kUnitCount] = 7;
  uint8_t* a = drive.volume->toneBlock(0);  // tone 1: a main tone in bank A
  a[tone::kSubtone] = 0;
  a[tone::kBank] = 0;
  a[tone::kUnitCount] = 12;
}

TEST(CursorKeys, MoveTheBarWithoutWrapping) {
  AppHarness h;
  Panel& d1 = h.app.drives().drive1();
  loadSoundDisk(h.app, d1);

  struct Step {
    const char* what;
    uint8_t scan;
    int slot;
  };
  const Step steps[] = {
      {"Up on tone 1 stays", 0x48, 0},   {"Left in column 1 stays", 0x4B, 0},
      {"Down", 0x50, 1},                 {"Right jumps a column", 0x4D, 17},
      {"Right in column 2 stays", 0x4D, 17}, {"Left jumps back", 0x4B, 1},
      {"Up", 0x48, 0},
  };
  for (const Step& s : steps) {
    h.console.extended(s.scan);
    EXPECT_FALSE(h.runScript());
    EXPECT_EQ(d1.selectedTone, s.slot) << s.what;
    char number[12];
    snprintf(number, sizeof number, "%2d", s.slot + 1);
    EXPECT_EQ(h.text(0, 49, 2), number) << s.what;
  }
  for (int i = 0; i < 40; ++i) h.console.extended(0x50);
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(d1.selectedTone, 31);
  // Tone 32 is on the last row of the second column; its bar covers 49-58.
  for (int c = 49; c <= 58; ++c) EXPECT_EQ(h.cell(17, c).attr, 0x1B) << c;
  EXPECT_NE(h.cell(17, 48).attr, 0x1B);
}

TEST(CursorKeys, WithoutSourceDrawNothing) {
  AppHarness h;
  h.console.extended(0x50);
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.app.drives().drive1().selectedTone, 0);
  EXPECT_EQ(h.cell(2, 40).attr, 0x1B);
  EXPECT_EQ(h.text(0, 49, 2), "  ");
}

TEST(ToneDetails, ShowMainToneSubtoneAndFreeSlot) {
  AppHarness h;
  Panel& d1 = h.app.drives().drive1();
  loadSoundDisk(h.app, d1);
  auto details = [&] {
    return h.text(19, 56, 2) + "|" + h.text(20, 45, 6) + "|" + h.text(20, 56, 2) + "|" +
           h.text(21, 45, 2) + "|" + h.text(21, 56, 2);
  };
  struct Case {
    int slot;
    const char* want;
  };
  const Case cases[] = {
      {0, "**|30KHz |12|A | 0"},
      {2, "**|15KHz | 7|B | 4"},
      {16, " 3|15KHz | 7|B | 4"},
      {1, "  |      |  |  |  "},  // a free slot
  };
  for (const Case& c : cases) {
    d1.selectedTone = c.slot;
    h.app.screen().markSelection(Colour::Selection);
    EXPECT_EQ(details(), c.want) << "slot " << c.slot;
  }
  // The bar is painted on a free slot too.
  EXPECT_EQ(h.cell(3, 40).attr, 0x1B);
}

}  // namespace
}  // namespace tonarc::testing

namespace tonarc::testing {
namespace {

TEST(AboutPage, AnExtendedKeyClosesItAndItsScanCodeRunsAsAPlainKey) {
  AppHarness h;
  Panel& d1 = h.app.drives().drive1();
  d1.volume = std::make_unique<Volume>(
      std::make_unique<MemoryBlocks>(std::make_shared<std::vector<uint8_t>>()), h.app.prompts());
  d1.selectedTone = 3;
  h.console.type("A");
  h.console.extended(0x48);  // the prefix closes the page; 48h is a plain H, the Up entry
  EXPECT_FALSE(h.runScript());
  EXPECT_EQ(h.app.ui().video.windowDepth(), 0);
  EXPECT_EQ(d1.selectedTone, 2);
}

}  // namespace
}  // namespace tonarc::testing

namespace tonarc::testing {
namespace {

TEST(StartUp, AWorkingFolderThatCannotBeMadeIsSaidOnce) {
  AppHarness h(false);
  h.home.write("WAVES", std::vector<uint8_t>{'x'});  // a file where the folder goes
  h.app.startUp();
  EXPECT_NE(h.row(23).find("Cannot create the folder WAVES: a file of that name is in the way"), std::string::npos)
      << h.row(23);
}

}  // namespace
}  // namespace tonarc::testing
