#include "ui/file_chooser.h"

#include <stdlib.h>

#include <fstream>

#include "media/files.h"
#include "ui/ui_fixture.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

class CountingDiskette : public Diskette {
 public:
  void reset() override { ++resets; }
  uint8_t read(Chs, int, std::span<uint8_t>) override { return diskstatus::kOk; }
  uint8_t write(Chs, int, std::span<const uint8_t>) override { return diskstatus::kOk; }
  int resets = 0;
};

// The window of the WAV import: frame cell row 5, column 1; 16 x 10 cells.
constexpr int kTop = 5, kLeft = 1;
constexpr int kFirstNameRow = kTop + 1, kNameCol = kLeft + 2;

class FileChooserTest : public UiTest {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tonarc-chooser-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home = pattern;
    for (const char* dir : {"D_IMAGES", "WAVES", "SEQUENCE"}) fs::create_directory(home / dir);
  }
  void TearDown() override { fs::remove_all(home); }

  void touch(const fs::path& path) { std::ofstream(path) << "x"; }
  void addWaves(int count, const char* format = "F%02d.WAV") {
    for (int i = 0; i < count; ++i) {
      char name[32];
      snprintf(name, sizeof name, format, i);
      touch(home / "WAVES" / name);
    }
  }
  std::optional<ChosenFile> choose(std::string_view mask = masks::kWaves) {
    ui.video.cursor = at(kTop, kLeft);
    return chooseFile(ui, home, mask);
  }
  std::optional<ChosenFile> chooseOffering(std::string_view offer) {
    ui.video.cursor = at(kTop, kLeft);
    return chooseFile(ui, home, masks::kWaves, offer);
  }
  // The 8 name rows of a screen, each its 12 name cells.
  static std::vector<std::string> listed(const CellScreen& s) {
    std::vector<std::string> rows;
    for (int r = 0; r < 8; ++r) rows.push_back(textOf(s, kFirstNameRow + r, kNameCol, 12));
    return rows;
  }
  // The name row carrying the bar, -1 for none; and every other name cell 09h.
  static int barRow(const CellScreen& s) {
    int found = -1;
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 12; ++c) {
        uint8_t a = s.at(kFirstNameRow + r, kNameCol + c).attr;
        if (a == 0x3B) {
          if (c == 0) found = r;
          EXPECT_EQ(found, r) << "the bar covers part of a row";
        } else {
          EXPECT_EQ(a, 0x09) << r << "," << c;
        }
      }
    }
    return found;
  }
  static std::string padded(std::string name) {
    name.resize(12, ' ');
    return name;
  }

  fs::path home;
  CountingDiskette diskette;
};

TEST_F(FileChooserTest, SetUpCreatesTheWorkingDirectoriesThatAreMissing) {
  fs::remove(home / "WAVES");
  fs::remove(home / "SEQUENCE");
  touch(home / "D_IMAGES" / "keep.sdk");
  touch(home / "SEQUENCE");  // a file in the way: said, and left alone
  const fs::path cwd = fs::current_path();

  EXPECT_EQ(setUpWorkingDirectories(home, diskette),
            "Cannot create the folder SEQUENCE: a file of that name is in the way");

  EXPECT_EQ(diskette.resets, 1);
  EXPECT_TRUE(fs::is_directory(home / "D_IMAGES"));
  EXPECT_TRUE(fs::exists(home / "D_IMAGES" / "keep.sdk"));
  EXPECT_TRUE(fs::is_directory(home / "WAVES"));
  EXPECT_TRUE(fs::is_regular_file(home / "SEQUENCE"));
  EXPECT_EQ(fs::current_path(), cwd);

  fs::remove(home / "SEQUENCE");
  EXPECT_EQ(setUpWorkingDirectories(home, diskette), "");
  EXPECT_TRUE(fs::is_directory(home / "SEQUENCE"));
}

TEST_F(FileChooserTest, WorkingDirectoryIsTheMasksFirstComponentBelowHome) {
  EXPECT_EQ(workingDirectory("/music", masks::kImages), fs::path("/music/D_IMAGES"));
  EXPECT_EQ(workingDirectory("/music", masks::kWaves), fs::path("/music/WAVES"));
  EXPECT_EQ(workingDirectory("/music", masks::kSequences), fs::path("/music/SEQUENCE"));
}

TEST_F(FileChooserTest, DrawsItsWindowTitleNamesAndBar) {
  fillPattern();
  const CellScreen before = screen();
  addWaves(3);
  console.type("\x1b");
  EXPECT_EQ(choose(), std::nullopt);

  const CellScreen& s = console.shots.at(0);
  EXPECT_EQ(textOf(s, kTop, kLeft, 16), "╔╣Choose file!╠╗");
  EXPECT_EQ(textOf(s, kTop + 1, kLeft, 16), "║ F00.WAV      ║");
  EXPECT_EQ(textOf(s, kTop + 4, kLeft, 16), "║              ║");
  EXPECT_EQ(textOf(s, kTop + 9, kLeft, 16), "╚══════════════╝");
  for (int c = kLeft; c < kLeft + 16; ++c) EXPECT_EQ(s.at(kTop, c).attr, 0x70) << c;
  EXPECT_EQ(s.at(kFirstNameRow, kLeft + 1).attr, 0x70);
  EXPECT_EQ(s.at(kFirstNameRow, kLeft + 14).attr, 0x70);
  EXPECT_EQ(barRow(s), 0);
  // Nothing outside the 16 x 10 cells.
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      if (r >= kTop && r < kTop + 10 && c >= kLeft && c < kLeft + 16) continue;
      ASSERT_EQ(s.at(r, c), before.at(r, c)) << r << "," << c;
    }
  }
}

TEST_F(FileChooserTest, EscRestoresTheScreenAndTheOutputState) {
  fillPattern();
  const CellScreen before = screen();
  addWaves(2);
  ui.video.attribute = 0x4E;
  ui.video.fieldPosition = at(20, 7);
  console.extended(scan::kDown);
  console.type("\x1b");
  EXPECT_EQ(choose(), std::nullopt);
  EXPECT_EQ(screen().cells, before.cells);
  EXPECT_EQ(ui.video.attribute, 0x4E);
  EXPECT_EQ(ui.video.cursor, at(kTop, kLeft));
  EXPECT_EQ(ui.video.fieldPosition, at(20, 7));
  EXPECT_EQ(ui.video.windowDepth(), 0);
}

TEST_F(FileChooserTest, TwentyFilesScrollDownAndUp) {
  addWaves(20);
  auto names = [](int first) {
    std::vector<std::string> rows;
    for (int i = first; i < first + 8; ++i)
      rows.push_back(padded("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".WAV"));
    return rows;
  };
  // Down 7 times to the eighth row, 12 more to the last file, 2 more on it;
  // then Up 7 times to the first row and 3 more, scrolling back.
  for (int i = 0; i < 21; ++i) console.extended(scan::kDown);
  for (int i = 0; i < 10; ++i) console.extended(scan::kUp);
  console.type("\r");
  auto chosen = choose();
  ASSERT_TRUE(chosen);
  // Selected: 19 after the downs, 9 after the ups.
  EXPECT_EQ(chosen->name, "F09.WAV");
  EXPECT_EQ(chosen->path, home / "WAVES" / "F09.WAV");

  // shots[2k] is the screen before the k-th extended key.
  auto shot = [&](int keysDone) -> const CellScreen& { return console.shots.at(2 * keysDone); };
  EXPECT_EQ(listed(shot(0)), names(0));
  EXPECT_EQ(barRow(shot(0)), 0);
  EXPECT_EQ(listed(shot(7)), names(0));
  EXPECT_EQ(barRow(shot(7)), 7);
  EXPECT_EQ(listed(shot(8)), names(1));  // Down on the eighth row scrolls by one
  EXPECT_EQ(barRow(shot(8)), 7);
  EXPECT_EQ(listed(shot(19)), names(12));  // on F19, the last
  EXPECT_EQ(barRow(shot(19)), 7);
  EXPECT_EQ(shot(21).cells, shot(19).cells);  // Down on the last file does nothing
  EXPECT_EQ(listed(shot(28)), names(12));
  EXPECT_EQ(barRow(shot(28)), 0);          // on F12, the top row
  EXPECT_EQ(listed(shot(29)), names(11));  // Up on the first row scrolls back
  EXPECT_EQ(barRow(shot(29)), 0);
  EXPECT_EQ(listed(shot(31)), names(9));
}

TEST_F(FileChooserTest, UpOnTheFirstFileAndOtherKeysDoNothing) {
  addWaves(3);
  console.extended(scan::kUp);
  console.extended(scan::kPgUp);
  console.extended(scan::kHome);
  console.type("PHx ");  // the scan codes of Down and Up as letters no name starts with
  console.extended(scan::kRight);
  console.type("\r");
  auto chosen = choose();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->name, "F00.WAV");
  for (const CellScreen& s : console.shots) EXPECT_EQ(barRow(s), 0);
}

// Twenty files, one window of eight: the keys that jump, and letters that
// find a name by its start.
TEST_F(FileChooserTest, HomeEndPagesAndTypeAheadMoveTheBar) {
  for (const char* name : {"alpha.wav", "BASS1.WAV", "bass2.wav", "BELL.WAV"})
    touch(home / "WAVES" / name);
  addWaves(16);  // F00 to F15, entries 4 to 19
  constexpr uint8_t kHome = scan::kHome, kEnd = scan::kEnd, kPgUp = scan::kPgUp,
                    kPgDn = scan::kPgDn, kUp = scan::kUp;
  struct Case {
    const char* name;
    std::vector<uint8_t> scans;  // extended keys, before the letters
    std::string letters;
    std::string chosen;
    std::string firstShown;  // the window's top row at the end
    int bar;                 // and the bar's row
  };
  const Case cases[] = {
      {"End", {kEnd}, "", "F15.WAV", "F08.WAV", 7},
      {"End then Home", {kEnd, kHome}, "", "alpha.wav", "alpha.wav", 0},
      {"PgDn moves a window on", {kPgDn}, "", "F04.WAV", "BASS1.WAV", 7},
      {"PgDn twice", {kPgDn, kPgDn}, "", "F12.WAV", "F05.WAV", 7},
      {"PgDn stops on the last", {kPgDn, kPgDn, kPgDn}, "", "F15.WAV", "F08.WAV", 7},
      {"PgUp from the end", {kEnd, kPgUp}, "", "F07.WAV", "F07.WAV", 0},
      {"PgUp stops on the first", {kPgDn, kUp, kPgUp}, "", "alpha.wav", "alpha.wav", 0},
      {"a letter", {}, "b", "BASS1.WAV", "alpha.wav", 1},
      {"letters in a row", {}, "be", "BELL.WAV", "alpha.wav", 3},
      {"in either case", {}, "BASS2", "bass2.wav", "alpha.wav", 2},
      {"digits too", {}, "f1", "F10.WAV", "F03.WAV", 7},
      {"a letter no name continues starts over", {}, "bf", "F00.WAV", "alpha.wav", 4},
      {"a letter no name starts with stays", {}, "bx", "BASS1.WAV", "alpha.wav", 1},
      {"back up from a far find", {kEnd}, "a", "alpha.wav", "alpha.wav", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.shots.clear();
    for (uint8_t scanCode : c.scans) console.extended(scanCode);
    console.type(c.letters + "\r");
    auto chosen = choose();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name, c.chosen);
    EXPECT_EQ(listed(console.shots.back())[0], padded(c.firstShown));
    EXPECT_EQ(barRow(console.shots.back()), c.bar);
  }
}

// A command that picks file after file names where the last pick was: the
// bar starts there, the window scrolled to show it.
TEST_F(FileChooserTest, ThePickStartsOnTheFileNamed) {
  addWaves(20);
  const FileList files = listFiles(home, masks::kWaves);
  struct Case {
    const char* startAt;
    std::string chosen;
    std::string firstShown;
    int bar;
  };
  const Case cases[] = {
      {"F05.WAV", "F05.WAV", "F00.WAV", 5},  {"F12.WAV", "F12.WAV", "F05.WAV", 7},
      {"F19.WAV", "F19.WAV", "F12.WAV", 7},  {"GONE.WAV", "F00.WAV", "F00.WAV", 0},
      {"", "F00.WAV", "F00.WAV", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startAt);
    console.shots.clear();
    console.type("\r");
    ui.video.cursor = at(kTop, kLeft);
    auto chosen = chooseFile(ui, files, {}, c.startAt);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name, c.chosen);
    EXPECT_EQ(listed(console.shots.back())[0], padded(c.firstShown));
    EXPECT_EQ(barRow(console.shots.back()), c.bar);
  }
}

TEST_F(FileChooserTest, NamesAreReturnedWhole) {
  touch(home / "WAVES" / "ABCDEFGH.WAV");
  touch(home / "WAVES" / "Bass line from the old demo.wav");
  touch(home / "D_IMAGES" / "NOEXT");
  console.type("\r");
  console.extended(scan::kDown);
  console.type("\r");
  console.type("\r");

  auto twelve = choose();
  ASSERT_TRUE(twelve);
  EXPECT_EQ(twelve->name, "ABCDEFGH.WAV");
  EXPECT_EQ(twelve->path, home / "WAVES" / "ABCDEFGH.WAV");
  // The window is as wide as the longest name.
  EXPECT_EQ(textOf(console.shots.at(0), kFirstNameRow, kNameCol, 32),
            "ABCDEFGH.WAV                    ");
  EXPECT_EQ(textOf(console.shots.at(0), kFirstNameRow + 1, kNameCol, 32),
            "Bass line from the old demo.wav ");

  auto longName = choose();
  ASSERT_TRUE(longName);
  EXPECT_EQ(longName->name, "Bass line from the old demo.wav");
  EXPECT_EQ(longName->path, home / "WAVES" / "Bass line from the old demo.wav");

  auto noExtension = choose(masks::kImages);
  ASSERT_TRUE(noExtension);
  EXPECT_EQ(noExtension->name, "NOEXT");
  EXPECT_EQ(noExtension->path, home / "D_IMAGES" / "NOEXT");
}

// Images are known by what they hold: the names owners' files carry are
// listed alike, whatever the extension or its case.
TEST_F(FileChooserTest, TheImageChooserListsEveryNameAnImageCarries) {
  for (const char* name : {"a.img", "b.sdk", "c.hfe", "d.out", "e.w30", "F.W30", "G.OUT", "h.s50"}) {
    touch(home / "D_IMAGES" / name);
  }
  EXPECT_EQ(listFiles(home, masks::kImages).names,
            (std::vector<std::string>{"a.img", "b.sdk", "c.hfe", "d.out", "e.w30", "F.W30",
                                      "G.OUT", "h.s50"}));
}

TEST_F(FileChooserTest, ANameOutsideAsciiShowsAsItsCodePage437Glyphs) {
  touch(home / "WAVES" / "Größe.wav");
  console.type("\r");
  auto chosen = choose();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->name, "Größe.wav");
  EXPECT_EQ(listed(console.shots.at(0))[0], "Größe.wav   ");
}

TEST_F(FileChooserTest, AByteThatIsNoUtf8ShowsAsOneMarkAndHidesNoOtherCharacter) {
  // Names copied from a Latin-1 system, and a stray continuation byte.
  touch(home / "WAVES" / "caf\xe9.wav");
  touch(home / "WAVES" / "x\x80y.wav");
  touch(home / "WAVES" / "z\xe2\x94.wav");  // a sequence cut short
  console.type("\r");
  auto chosen = choose();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->name, "caf\xe9.wav");
  EXPECT_EQ(listed(console.shots.at(0))[0], "caf?.wav    ");
  EXPECT_EQ(listed(console.shots.at(0))[1], "x?y.wav     ");
  EXPECT_EQ(listed(console.shots.at(0))[2], "z?.wav      ");
}

TEST_F(FileChooserTest, OnlyOrdinaryMatchingFilesSortedWithoutRegardToCase) {
  const fs::path waves = home / "WAVES";
  for (const char* name : {"b.wav", "C.Wav", "A.WAV", "notes.txt", ".hidden.wav", "wav"}) {
    touch(waves / name);
  }
  fs::create_directory(waves / "folder.wav");
  fs::create_symlink(waves / "b.wav", waves / "link.wav");
  fs::create_symlink(waves / "missing.wav", waves / "broken.wav");
  fs::create_directory_symlink(waves / "folder.wav", waves / "dirlink.wav");

  console.type("\x1b");
  choose();
  EXPECT_EQ(listed(console.shots.at(0)),
            (std::vector<std::string>{padded("A.WAV"), padded("b.wav"), padded("C.Wav"),
                                      padded("link.wav"), padded(""), padded(""), padded(""),
                                      padded("")}));
}

TEST_F(FileChooserTest, ASecondCallWithFewerFilesShowsNoLeftovers) {
  addWaves(12);
  console.type("\x1b");
  choose();
  for (int i = 2; i < 12; ++i) {
    char name[16];
    snprintf(name, sizeof name, "F%02d.WAV", i);
    fs::remove(home / "WAVES" / name);
  }
  console.shots.clear();
  console.type("\x1b");
  choose();
  EXPECT_EQ(listed(console.shots.at(0)),
            (std::vector<std::string>{padded("F00.WAV"), padded("F01.WAV"), padded(""), padded(""),
                                      padded(""), padded(""), padded(""), padded("")}));
}

TEST_F(FileChooserTest, AnEmptyListIgnoresEnter) {
  touch(home / "WAVES" / "song.mid");
  console.type("\r");
  console.extended(scan::kDown);
  console.type("\r\x1b");
  EXPECT_EQ(choose(), std::nullopt);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(listed(console.shots.at(0)), std::vector<std::string>(8, padded("")));
  EXPECT_EQ(barRow(console.shots.at(0)), 0);
}

TEST_F(FileChooserTest, AnEmptyListSaysWhereTheFilesGo) {
  console.type("\x1b");
  EXPECT_EQ(choose(masks::kSequences), std::nullopt);
  std::string said = " No file to choose in SEQUENCE/, below the start folder: Esc goes back";
  said.resize(kScreenCols, ' ');
  EXPECT_EQ(console.shots.at(0).rowText(23), said);
  EXPECT_TRUE(ui.statusTransient());
}

TEST_F(FileChooserTest, AtMost255FilesCanBeChosen) {
  addWaves(300, "F%03d.WAV");
  for (int i = 0; i < 300; ++i) console.extended(scan::kDown);
  console.type("\r");
  auto chosen = choose();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->name, "F254.WAV");
}

TEST_F(FileChooserTest, MissingWorkingDirectoryGivesAnEmptyList) {
  fs::remove(home / "SEQUENCE");
  console.type("\r\x1b");
  EXPECT_EQ(choose(masks::kSequences), std::nullopt);
}

// Names as long as the screen allows, the window widened to the longest
// and no further than the screen's edge; a name longer than that keeps its
// start and its end, so that names of one recording stay apart.
TEST_F(FileChooserTest, LongNamesWidenTheWindowAndKeepTheirEnds) {
  const std::string a = "test-44100Hz-2ch-32bit-float-le.wav";
  const std::string b = "test-44100Hz-le-1ch-4bytes-early-eof.wav";
  touch(home / "WAVES" / a);
  touch(home / "WAVES" / b);
  const std::string longA = "A recording of the flute section, the second take, left" + a;
  const std::string longB = "A recording of the flute section, the second take, left" + b;
  touch(home / "D_IMAGES" / longA);
  touch(home / "D_IMAGES" / longB);
  console.type("\x1b\x1b");
  choose();
  const CellScreen& waves = console.shots.at(0);
  std::string bottom = "╚";
  for (int i = 0; i < 42; ++i) bottom += "═";
  EXPECT_EQ(textOf(waves, kTop + 9, kLeft, 44), bottom + "╝");
  EXPECT_EQ(textOf(waves, kFirstNameRow, kLeft, 44), "║ " + a + std::string(5, ' ') + " ║");
  EXPECT_EQ(textOf(waves, kFirstNameRow + 1, kLeft, 44), "║ " + b + " ║");

  // From column 21, as D opens it: 80 - 21 - 4 = 55 cells for a name.
  ui.video.cursor = at(6, 21);
  console.shots.clear();
  EXPECT_EQ(chooseFile(ui, home, masks::kImages), std::nullopt);
  const CellScreen& images = console.shots.at(0);
  const std::string shownA = textOf(images, 7, 23, 55);
  const std::string shownB = textOf(images, 8, 23, 55);
  EXPECT_EQ(textOf(images, 7, 21, 1), "║");
  EXPECT_EQ(textOf(images, 7, 79, 1), "║");
  EXPECT_EQ(shownA, longA.substr(0, 21) + "~" + longA.substr(longA.size() - 33));
  EXPECT_EQ(shownB, longB.substr(0, 21) + "~" + longB.substr(longB.size() - 33));
  EXPECT_NE(shownA, shownB);
}

TEST_F(FileChooserTest, AnOfferStandsAfterTheFiles) {
  addWaves(2);
  console.type("\r");
  for (int i = 0; i < 3; ++i) console.extended(scan::kDown);  // the last Down does nothing
  console.type("\r");
  auto file = chooseOffering("<new image>");
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->offer);
  EXPECT_EQ(file->name, "F00.WAV");
  EXPECT_EQ(listed(console.shots.at(0))[0], padded("F00.WAV"));
  EXPECT_EQ(listed(console.shots.at(0))[1], padded("F01.WAV"));
  EXPECT_EQ(listed(console.shots.at(0))[2], padded("<new image>"));
  EXPECT_EQ(barRow(console.shots.at(0)), 0);

  auto offer = chooseOffering("<new image>");
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->offer);
  EXPECT_EQ(offer->path, fs::path());

  // With no file at all the offer is still there to take.
  for (const auto& entry : fs::directory_iterator(home / "WAVES")) fs::remove(entry.path());
  console.type("\r");
  auto alone = chooseOffering("<new image>");
  ASSERT_TRUE(alone);
  EXPECT_TRUE(alone->offer);
}

// The WAVE chooser lists the files of every format the import reads, by
// their extensions in any case, and nothing else.
TEST_F(FileChooserTest, TheSoundChooserListsEveryExtensionTheReaderTakes) {
  const std::vector<std::string> sounds = {
      "a.wav",  "b.WAVE", "c.bwf", "d.Rf64", "e.w64", "f.aif", "g.AIFF", "h.aifc",
      "i.flac", "j.OGG",  "k.oga", "l.opus", "m.mp3", "n.caf", "o.au",   "p.SND"};
  for (const std::string& name : sounds) touch(home / "WAVES" / name);
  for (const char* other : {"notes.txt", "x.ton", "y.mid", "z.wav.bak", "flac"}) {
    touch(home / "WAVES" / other);
  }
  for (size_t i = 0; i < sounds.size(); ++i) console.extended(scan::kDown);
  console.type("\r");
  auto last = choose();
  ASSERT_TRUE(last);
  // The sixteenth and last: no other file was listed.
  EXPECT_EQ(last->name, "p.SND");
  EXPECT_EQ(listed(console.shots.at(0)),
            (std::vector<std::string>{padded("a.wav"), padded("b.WAVE"), padded("c.bwf"),
                                      padded("d.Rf64"), padded("e.w64"), padded("f.aif"),
                                      padded("g.AIFF"), padded("h.aifc")}));
}

struct MaskCase {
  const char* name;
  const char* mask;
  bool matches;
};

TEST(MatchesMask, DosStyleWithoutRegardToCase) {
  const MaskCase cases[] = {
      {"DISK1.SDK", "*.*", true},
      {"README", "*.*", true},  // "*.*" takes names without an extension
      {"archive.tar.gz", "*.*", true},
      {"tone.wav", "*.WAV", true},
      {"TONE.WAV", "*.wav", true},
      {"my.tone.wav", "*.WAV", true},
      {"tone.wav.bak", "*.WAV", false},
      {"tone.wave", "*.WAV", false},
      {"WAV", "*.WAV", false},
      {"SONG1.MID", "SONG?.MID", true},
      {"song1.mid", "SONG?.MID", true},
      {"SONG12.MID", "SONG?.MID", false},
      {"SONG.MID", "SONG?.MID", false},
      {"A.MID", "*.MID", true},
      {"abc", "a*c", true},
      {"abbbc", "a*b*c", true},
      {"abd", "a*c", false},
      {"tone.aiff", "*.WAV;*.AIFF", true},
      {"tone.WAV", "*.WAV;*.AIFF", true},
      {"tone.flac", "*.WAV;*.AIFF", false},
      {"tone.aif", "*.WAV;*.AIFF", false},
      {"x", "*.WAV;", false},  // an empty alternative matches only an empty name
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(matchesMask(c.name, c.mask), c.matches) << c.name << " against " << c.mask;
  }
}

// Space asks the caller to preview the highlighted file; any key stops what
// plays first, and Space while it plays only stops it.
TEST_F(FileChooserTest, SpacePreviewsTheHighlightedFile) {
  struct Recorder final : FilePreview {
    std::vector<fs::path> heard;
    int stops = 0;
    bool sounding = false;
    void preview(const fs::path& file) override {
      heard.push_back(file);
      sounding = true;
    }
    bool stop() override {
      const bool was = sounding;
      if (was) ++stops;
      sounding = false;
      return was;
    }
  } recorder;
  addWaves(3);
  console.type(" ");  // F00 heard
  console.extended(scan::kDown);  // stops it, moves to F01
  console.type("  ");             // F01 heard, then stopped
  console.extended(scan::kDown);
  console.type(" \r");  // F02 heard; Enter stops it and takes F02
  ui.video.cursor = at(kTop, kLeft);
  auto chosen = chooseFile(ui, listFiles(home, masks::kWaves), {}, {}, &recorder);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->name, "F02.WAV");
  const fs::path waves = home / "WAVES";
  EXPECT_EQ(recorder.heard,
            (std::vector<fs::path>{waves / "F00.WAV", waves / "F01.WAV", waves / "F02.WAV"}));
  EXPECT_EQ(recorder.stops, 3);
  EXPECT_FALSE(recorder.sounding);
}

// An offer is no file: Space on it previews nothing.
TEST_F(FileChooserTest, SpaceOnTheOfferPreviewsNothing) {
  struct Recorder final : FilePreview {
    int previews = 0;
    void preview(const fs::path&) override { ++previews; }
    bool stop() override { return false; }
  } recorder;
  console.type(" \x1b");
  ui.video.cursor = at(kTop, kLeft);
  EXPECT_EQ(chooseFile(ui, listFiles(home, masks::kWaves), "<new>", {}, &recorder), std::nullopt);
  EXPECT_EQ(recorder.previews, 0);
}

}  // namespace
}  // namespace tonarc::testing
