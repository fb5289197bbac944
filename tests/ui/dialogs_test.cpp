#include "ui/dialogs.h"

#include "ui/ui_fixture.h"

namespace tonarc::testing {
namespace {

using DialogTest = UiTest;

struct DefinitionCase {
  Choice choice;
  std::string_view left, right;
  int message;  // -1: none
  uint8_t normal, highlight;
  int row, col;
  std::string_view third = {};  // the third button's label, if any

  int buttons() const { return third.empty() ? 2 : 3; }
  std::string labels() const {
    return std::string(left) + "|" + std::string(right) +
           (third.empty() ? "" : "|" + std::string(third));
  }
  // The inner row: a space, each label two spaces apart, a space.
  std::string inner() const {
    return " " + std::string(left) + "  " + std::string(right) +
           (third.empty() ? "" : "  " + std::string(third)) + " ";
  }
};

constexpr DefinitionCase kDefinitions[] = {
    {Choice::RamAorB, "RAM A", "RAM B", 24, 0x70, 0x07, 9, 32},
    {Choice::CutOrCancelWave, "Cut", "Cancel", 14, 0x70, 0x07, 9, 32},
    {Choice::NextOrCreate, "Next", "Create!", 4, 0x70, 0x07, 9, 32},
    {Choice::ContinueOrQuit, "Continue", "Quit!", 1, 0x70, 0x07, 9, 32},
    {Choice::CancelOrDelete, "Cancel", "Delete!", 28, 0x47, 0x0F, 9, 32},
    {Choice::CancelOrFormat, "Cancel", "Format!", 12, 0x47, 0x0F, 9, 32},
    {Choice::RolandOrPc, "Roland>>PC", "PC>>Roland", 22, 0x19, 0x1B, 9, 26},
    {Choice::RetryOrIgnore, "Retry", "Ignore", 6, 0x47, 0x0F, 9, 32},
    {Choice::DiskOrFile, "DISK", "FILE", 27, 0x1F, 0x70, 9, 32},
    {Choice::AllOrTone, "All", "Tone", 26, 0x1F, 0x70, 9, 32},
    {Choice::RetryOrCancelDisk, "Retry", "Cancel", 8, 0x47, 0x0F, 9, 32},
    {Choice::RetryOrCancelProtect, "Retry", "Cancel", 17, 0x47, 0x0F, 9, 32},
    {Choice::CutOrCancelMidi, "Cut", "Cancel", 30, 0x47, 0x0F, 9, 32},
    {Choice::MidOrW30, "MID>>W30", "W30>>MID", -1, 0x19, 0x1B, 9, 26},
    {Choice::ResampleOrKeep, "To 30 kHz", "To 15 kHz", -1, 0x70, 0x07, 9, 21, "Keep samples"},
    {Choice::FirstOrMix, "First channel", "Mix all", -1, 0x70, 0x07, 9, 27},
    {Choice::GoOnOrStop, "Go on", "Stop!", -1, 0x47, 0x0F, 9, 32},
    {Choice::CutOrCancelSound, "Cut", "Cancel", -1, 0x70, 0x07, 9, 32},
    {Choice::CancelOrWrite, "Cancel", "Write!", -1, 0x47, 0x0F, 9, 32},
};
// Every two-button choice; ReplaceNewNameOrCancel, the one with three, has
// its own test below.
static_assert(std::size(kDefinitions) == kChoiceCount - 1);

TEST_F(DialogTest, EveryDefinitionHoldsItsLabelsMessageColoursAndPlace) {
  for (const DefinitionCase& c : kDefinitions) {
    const ChoiceDefinition& d = choiceDefinition(c.choice);
    SCOPED_TRACE(std::string(d.labels));
    EXPECT_EQ(d.buttonCount, c.buttons());
    EXPECT_EQ(d.labels, c.labels());
    EXPECT_EQ(d.messageIndex, c.message < 0 ? 0xFF : c.message);
    EXPECT_EQ(d.normalAttr, c.normal);
    EXPECT_EQ(d.highlightAttr, c.highlight);
    EXPECT_EQ(d.position, at(c.row, c.col));
  }
}

// Each dialog on the screen: its question on row 23 while it is open, its
// frame and buttons in the normal colour, and button 1 highlighted whole.
TEST_F(DialogTest, EveryDialogDrawsItsWindowAndHighlightsTheLeftButton) {
  for (const DefinitionCase& c : kDefinitions) {
    SCOPED_TRACE(c.labels());
    screen().clear();
    console.shots.clear();
    ui.video.attribute = 0x0F;
    ui.showMessage(1);
    console.type("\r");
    EXPECT_EQ(runChoiceDialog(ui, c.choice), 1);

    const CellScreen& open = console.shots.at(0);
    const std::string inner = c.inner();
    const int width = static_cast<int>(inner.size());
    EXPECT_EQ(textOf(open, c.row + 1, c.col, width + 2), "║" + inner + "║");
    EXPECT_EQ(textOf(open, c.row, c.col + width + 1, 1), "╗");
    EXPECT_EQ(textOf(open, c.row + 2, c.col + width + 1, 1), "╝");
    EXPECT_EQ(textOf(open, c.row + 1, c.col + width + 2, 1), " ");  // nothing beyond the frame

    const int button1End = c.col + 1 + static_cast<int>(c.left.size()) + 2;  // one past
    for (int col = c.col; col < c.col + width + 2; ++col) {
      const bool lit = col > c.col && col < button1End;
      EXPECT_EQ(open.at(c.row + 1, col).attr, lit ? c.highlight : c.normal) << "column " << col;
      EXPECT_EQ(open.at(c.row, col).attr, c.normal);
    }

    const std::string question =
        c.message < 0 ? std::string(messageText(1)) : utf8FromCp437(messageText(c.message));
    EXPECT_EQ(textOf(open, 23, 1, static_cast<int>(question.size())), question);
  }
}

TEST_F(DialogTest, ContinueOrQuitCoversRowsNineToElevenAndColumns32To50) {
  fillPattern();
  const CellScreen before = screen();
  console.type("\r");
  runChoiceDialog(ui, Choice::ContinueOrQuit);
  const CellScreen& open = console.shots.at(0);
  for (int r = 0; r < 23; ++r) {
    for (int col = 0; col < kScreenCols; ++col) {
      const bool inside = r >= 9 && r <= 11 && col >= 32 && col <= 50;
      if (inside) continue;
      ASSERT_EQ(open.at(r, col), before.at(r, col)) << r << "," << col;
    }
  }
  EXPECT_EQ(textOf(open, 10, 32, 19), "║ Continue  Quit! ║");
  // The first highlight: the leading space, "Continue" and one trailing space.
  for (int col = 33; col <= 42; ++col) EXPECT_EQ(open.at(10, col).attr, 0x07) << col;
  EXPECT_EQ(open.at(10, 43).attr, 0x70);
}

// Which cells of the inner row of "RAM A|RAM B" and its right frame (columns
// 33 to 47) carry the highlight, as a string: '#' lit, '.' not.
std::string litCells(const CellScreen& s) {
  std::string out;
  for (int col = 33; col <= 47; ++col) out += s.at(10, col).attr == 0x07 ? '#' : '.';
  return out;
}

struct MoveCase {
  const char* name;
  void (*script)(HeadlessConsole&);
  std::vector<std::string> lit;  // before each key after the first
  uint16_t result;
};

TEST_F(DialogTest, ArrowsMoveTheHighlightBetweenWholeButtons) {
  // Inner row " RAM A  RAM B ": button 1 is columns 33-39, button 2 columns 40-46.
  const std::string b1 = "#######........";
  const std::string b2 = ".......#######.";
  const MoveCase cases[] = {
      {"Enter at once", [](HeadlessConsole& k) { k.type("\r"); }, {}, 1},
      {"Right then Enter",
       [](HeadlessConsole& k) {
         k.extended(scan::kRight);
         k.type("\r");
       },
       {b1, b2},
       2},
      {"Right twice stays on 2",
       [](HeadlessConsole& k) {
         k.extended(scan::kRight);
         k.extended(scan::kRight);
         k.type("\r");
       },
       {b1, b2, b2, b2},
       2},
      {"Left on 1 stays",
       [](HeadlessConsole& k) {
         k.extended(scan::kLeft);
         k.type("\r");
       },
       {b1, b1},
       1},
      {"Right, Left back to 1",
       [](HeadlessConsole& k) {
         k.extended(scan::kRight);
         k.extended(scan::kLeft);
         k.type("\r");
       },
       {b1, b2, b2, b1},
       1},
      {"Right, Left, Right again",
       [](HeadlessConsole& k) {
         k.extended(scan::kRight);
         k.extended(scan::kLeft);
         k.extended(scan::kRight);
         k.type("\r");
       },
       {b1, b2, b2, b1, b1, b2},
       2},
      {"plain M and K", [](HeadlessConsole& k) { k.type("MMK\r"); }, {b2, b2, b1}, 1},
      {"Esc on button 2", [](HeadlessConsole& k) { k.type("M\x1b"); }, {b2}, kCancelled},
      {"Esc at once", [](HeadlessConsole& k) { k.type("\x1b"); }, {}, kCancelled},
      {"other keys do nothing",
       [](HeadlessConsole& k) {
         k.type("xkm 2\t");
         k.type("\r");
       },
       {b1, b1, b1, b1, b1, b1},
       1},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen().clear();
    console.shots.clear();
    c.script(console);
    EXPECT_EQ(runChoiceDialog(ui, Choice::RamAorB), c.result);
    EXPECT_EQ(litCells(console.shots.at(0)), b1);
    ASSERT_EQ(console.shots.size(), c.lit.size() + 1);
    for (size_t i = 0; i < c.lit.size(); ++i)
      EXPECT_EQ(litCells(console.shots[i + 1]), c.lit[i]) << i;
    EXPECT_EQ(console.pendingKeys(), 0u);
  }
}

// Labels with a space inside: the walk finds each button whole, to the
// third and back, and gives the number of the one chosen.
TEST_F(DialogTest, ThreeButtonsWithSpacedLabelsAreWalkedBothWays) {
  // Inner row at column 22: " To 30 kHz  To 15 kHz  Keep samples ".
  auto lit = [](const CellScreen& s) {
    std::string out;
    for (int col = 22; col < 58; ++col) out += s.at(10, col).attr == 0x07 ? '#' : '.';
    return out;
  };
  const std::string b1 = std::string(11, '#') + std::string(25, '.');
  const std::string b2 = std::string(11, '.') + std::string(11, '#') + std::string(14, '.');
  const std::string b3 = std::string(22, '.') + std::string(14, '#');
  struct Case {
    const char* what;
    std::vector<uint8_t> moves;    // scan codes before Enter
    std::vector<std::string> lit;  // before each arrow and before Enter
    uint16_t result;
  };
  const Case cases[] = {
      {"Enter at once", {}, {b1}, 1},
      {"to the third", {scan::kRight, scan::kRight, scan::kRight}, {b1, b2, b3, b3}, 3},
      {"to the third and back to the second",
       {scan::kRight, scan::kRight, scan::kLeft},
       {b1, b2, b3, b2},
       2},
      {"back to the first",
       {scan::kRight, scan::kRight, scan::kLeft, scan::kLeft},
       {b1, b2, b3, b2, b1},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen().clear();
    console.shots.clear();
    for (uint8_t k : c.moves) console.extended(k);
    console.type("\r");
    EXPECT_EQ(runChoiceDialog(ui, Choice::ResampleOrKeep), c.result);
    // An arrow is two reads, its prefix and its scan code.
    ASSERT_EQ(console.shots.size(), 2 * c.lit.size() - 1);
    for (size_t i = 0; i < c.lit.size(); ++i) EXPECT_EQ(lit(console.shots[2 * i]), c.lit[i]) << i;
  }
}

TEST_F(DialogTest, TheMessageFromBeforeComesBackAndTheRestOfTheScreenIsRestored) {
  fillPattern();
  ui.video.attribute = 0x0F;
  ui.showMessage(1);
  const CellScreen before = screen();
  ui.video.cursor = at(3, 4);
  console.extended(scan::kRight);
  console.type("\r");
  EXPECT_EQ(runChoiceDialog(ui, Choice::RamAorB), 2);

  EXPECT_EQ(text(23, 1, 8), "[F]ormat");
  EXPECT_EQ(screen().at(23, 0), before.at(23, 0));
  for (int col = 0; col < kScreenCols; ++col) EXPECT_EQ(screen().at(23, col), before.at(23, col));
  for (int r = 0; r < kScreenRows; ++r) {
    if (r == 23) continue;
    for (int col = 0; col < kScreenCols; ++col) {
      ASSERT_EQ(screen().at(r, col), before.at(r, col)) << r << "," << col;
    }
  }
  EXPECT_EQ(ui.video.cursor, at(3, 4));
  EXPECT_EQ(ui.video.attribute, 0x0F);
  EXPECT_EQ(ui.video.windowDepth(), 0);
  // The dialog's own message moved into the history's high byte.
  EXPECT_EQ(ui.messageHistory, 0x1801);
}

TEST_F(DialogTest, ADialogWithoutMessageLeavesTheStatusLineAndItsColour) {
  ui.video.attribute = 0x0F;
  ui.showMessage(24);
  const CellScreen before = screen();
  console.type("\x1b");
  EXPECT_EQ(runChoiceDialog(ui, Choice::MidOrW30), kCancelled);
  EXPECT_EQ(screen().cells, before.cells);
  EXPECT_EQ(ui.messageHistory, 24);
  EXPECT_EQ(ui.video.attribute, 0x19);
}

// Inner row " Replace  New name  Cancel " from column 27: which of its cells
// are lit, '#' or '.'.
std::string litReplaceCells(const CellScreen& s) {
  std::string out;
  for (int col = 27; col <= 53; ++col) out += s.at(10, col).attr == 0x0F ? '#' : '.';
  return out;
}

// The overwrite question opens on New name, so that Enter never replaces a
// file; the arrows reach Replace and Cancel, and the results count from the left.
TEST_F(DialogTest, ReplaceNewNameOrCancelOpensOnNewName) {
  const ChoiceDefinition& d = choiceDefinition(Choice::ReplaceNewNameOrCancel);
  EXPECT_EQ(d.buttonCount, 3);
  EXPECT_EQ(d.firstButton, 2);
  const std::string replace = "#########..................";
  const std::string newName = ".........##########........";
  const std::string cancel = "...................########";
  struct Case {
    const char* name;
    std::vector<uint8_t> arrows;  // then Enter
    std::vector<std::string> lit;  // before each key
    uint16_t result;
  };
  const Case cases[] = {
      {"Enter at once", {}, {newName}, 2},
      {"Left: Replace", {scan::kLeft}, {newName, replace}, 1},
      {"Right: Cancel", {scan::kRight}, {newName, cancel}, 3},
      {"Right twice stays", {scan::kRight, scan::kRight}, {newName, cancel, cancel}, 3},
      {"Left, Right back", {scan::kLeft, scan::kRight}, {newName, replace, newName}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen().clear();
    console.shots.clear();
    for (uint8_t arrow : c.arrows) console.extended(arrow);
    console.type("\r");
    EXPECT_EQ(runChoiceDialog(ui, Choice::ReplaceNewNameOrCancel, "A.wav exists"), c.result);
    EXPECT_EQ(textOf(console.shots.at(0), 10, 26, 29), "║ Replace  New name  Cancel ║");
    std::vector<std::string> lit;
    // An arrow is two keys, 0 and its scan code: one shot of each pair.
    for (size_t i = 0; i < console.shots.size(); i += 2) lit.push_back(litReplaceCells(console.shots[i]));
    EXPECT_EQ(lit, c.lit);
  }
  console.type("\x1b");
  EXPECT_EQ(runChoiceDialog(ui, Choice::ReplaceNewNameOrCancel, "A.wav exists"), kCancelled);
}

// A question of our own stands on row 23 while the dialog is open; the
// status line is given back whole afterwards, text, colours and history.
TEST_F(DialogTest, AnOwnQuestionGivesTheStatusLineBack) {
  fillPattern();
  ui.video.attribute = 0x0F;
  ui.showMessage(1);
  ui.video.attribute = 0x8C;
  ui.showStatusText("Wrote WAVES/A.wav");
  const CellScreen before = screen();
  console.extended(scan::kRight);
  console.type("\r");
  EXPECT_EQ(runChoiceDialog(ui, Choice::RetryOrIgnore, "Bad Sektor !!! sector 9: why"), 2);
  EXPECT_EQ(textOf(console.shots.at(0), 23, 0, 30), " Bad Sektor !!! sector 9: why ");
  EXPECT_EQ(console.shots.at(0).at(23, 1).attr, 0x0F);
  EXPECT_EQ(screen().cells, before.cells);
  EXPECT_EQ(ui.messageHistory, 1);
  EXPECT_EQ(ui.video.attribute, 0x8C);
}

}  // namespace
}  // namespace tonarc::testing

namespace tonarc {
namespace {

TEST(Vocabulary, MessagesByNameAreTheTablesTexts) {
  struct Case {
    Message message;
    std::string_view text;
  };
  const Case cases[] = {
      {Message::Title, "Tonarchivator for Roland W30 V3.5 Beta"},
      {Message::UserAbort, "User Abort!!!"},
      {Message::Error, "Error!"},
      {Message::SaveChanges, "Want you save changes? (ENTER-Y/ESC-N)"},
      {Message::MidiTooLong,
       "MIDI file is too long! Sound&Song max 7000 steps, Song max 15000 steps"},
  };
  for (const Case& c : cases) EXPECT_EQ(messageText(c.message), c.text);
}

}  // namespace
}  // namespace tonarc
