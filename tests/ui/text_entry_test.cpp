#include "ui/text_entry.h"

#include "ui/ui_fixture.h"

namespace tonarc::testing {
namespace {

using namespace std::string_literals;

constexpr int kRow = 5, kCol = 20;
constexpr uint8_t kFieldAttr = 0x1F;

class TextEntryTest : public UiTest {
 protected:
  void SetUp() override {
    fillPattern();
    before = screen();
    ui.video.cursor = at(kRow, kCol);
    ui.video.attribute = kFieldAttr;
  }
  // Every cell of the screen outside columns kCol to kCol + cells - 1 of kRow
  // is as it was.
  void expectOnlyFieldTouched(int cells) {
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenCols; ++c) {
        if (r == kRow && c >= kCol && c < kCol + cells) continue;
        ASSERT_EQ(screen().at(r, c), before.at(r, c)) << r << "," << c;
      }
    }
  }
  CellScreen before;
};

struct NumberCase {
  const char* name;
  int n;
  std::string keys;   // typed at once
  std::string later;  // typed after everything before was read
  uint32_t value;
  bool minus;
  std::string shown;  // the cells the entry wrote, afterwards
  int cursorCol;      // TextCursor afterwards, relative to the field start
};

TEST_F(TextEntryTest, NumberMode) {
  const NumberCase cases[] = {
      {"fourth digit ignored", 3, "1234\r", "", 123, false, "123", 3},
      {"minus first", 3, "-64\r", "", 64, true, "-64", 3},
      {"minus between digits", 3, "6-4\r", "", 64, true, "6-4", 3},
      {"minus taken back", 3, "-\b5\r", "", 5, false, "5  ", 1},
      {"minus after a digit taken back", 3, "1-\b\r", "", 1, false, "1  ", 1},
      {"Enter at once", 3, "\r", "", 0, false, "   ", 0},
      {"a typed 0", 3, "0\r", "", 0, false, "0  ", 1},
      {"65535", 6, "65535\r", "", 65535, false, "65535 ", 5},
      {"131071", 6, "131071\r", "", 131071, false, "131071", 6},
      {"six nines", 6, "999999\r", "", 999999, false, "999999", 6},
      {"second minus ignored", 3, "--5-\r", "", 5, true, "-5 ", 2},
      {"minus after all digits", 3, "123-\r", "", 123, true, "123-", 4},
      {"Backspace frees a place", 2, "12\b34\r", "", 13, false, "13", 2},
      {"Backspace with nothing typed", 3, "\b\b7\r", "", 7, false, "7  ", 1},
      {"Backspace takes digits newest first", 3, "-12\b\b3\r", "", 3, true, "-3 ", 2},
      {"other keys ignored", 3, "a+ .7\t\r", "", 7, false, "7  ", 1},
      {"arrow key after digits", 3, "12\0H"s, "3\r", 123, false, "123", 3},
      {"arrow key first", 3, "\0P"s, "5\r", 5, false, "5  ", 1},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    console.shots.clear();
    console.flushes = 0;
    console.type(c.keys);
    if (!c.later.empty()) console.typeLater(c.later);

    TextEntryResult result = textEntry(ui, c.n, EntryMode::Number);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.value, c.value);
    EXPECT_EQ(result.minus, c.minus);
    EXPECT_EQ(text(kRow, kCol, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(attr(kRow, kCol), kFieldAttr);
    EXPECT_EQ(attr(kRow, kCol + c.n - 1), kFieldAttr);
    EXPECT_EQ(ui.video.cursor, at(kRow, kCol + c.cursorCol));
    EXPECT_FALSE(screen().cursorVisible);
    EXPECT_EQ(console.pendingKeys(), 0u) << "a key was left in the buffer";
    EXPECT_EQ(console.flushes, c.later.empty() ? 0 : 1);
    expectOnlyFieldTouched(std::max<int>(c.n, c.cursorCol));
  }
}

TEST_F(TextEntryTest, NumberModeShowsTheCursorAtTheFieldStart) {
  console.type("4\r");
  textEntry(ui, 3, EntryMode::Number);
  const CellScreen& first = console.shots.at(0);
  EXPECT_TRUE(first.cursorVisible);
  EXPECT_EQ(first.cursorRow, kRow);
  EXPECT_EQ(first.cursorCol, kCol);
  EXPECT_EQ(textOf(first, kRow, kCol, 3), "   ");
  EXPECT_EQ(first.at(kRow, kCol + 2).attr, kFieldAttr);
  EXPECT_EQ(console.shots.at(1).cursorCol, kCol + 1);
}

struct CancelCase {
  const char* name;
  int n;
  std::string keys;
};

// Esc blanks what the entry wrote and nothing else; the caller redraws.
TEST_F(TextEntryTest, EscCancelsWhateverWasTyped) {
  const CancelCase cases[] = {
      {"at once", 3, "\x1b"},
      {"after digits", 6, "131071\x1b"},
      {"after minus and two digits", 3, "-12\x1b"},
      {"after a number whose bits look like 0xFFFF", 6, "65535\x1b"},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    console.type(c.keys);
    TextEntryResult result = textEntry(ui, c.n, EntryMode::Number);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(text(kRow, kCol, c.n), std::string(c.n, ' '));
    EXPECT_FALSE(screen().cursorVisible);
    expectOnlyFieldTouched(c.n);
  }
}

TEST_F(TextEntryTest, EscAfterAMinusPastTheDigitsBlanksThatCellToo) {
  console.type("123-\x1b");
  EXPECT_TRUE(textEntry(ui, 3, EntryMode::Number).cancelled);
  EXPECT_EQ(text(kRow, kCol, 4), "    ");
  expectOnlyFieldTouched(4);
}

struct LineCase {
  const char* name;
  int n;
  std::string keys;
  std::string typed;
  std::string shown;  // the field afterwards, as UTF-8
};

TEST_F(TextEntryTest, LineMode) {
  const LineCase cases[] = {
      {"Enter at once", 12, "\r", "", "            "},
      {"a tone name", 8, "PIANO 1\r", "PIANO 1", "PIANO 1 "},
      {"at most n characters", 3, "ABCD\r", "ABC", "ABC"},
      {"Backspace erases the last", 8, "AB\bC\r", "AC", "AC      "},
      {"Backspace with nothing typed", 8, "\b\bA\r", "A", "A       "},
      {"Backspace at the limit", 3, "ABC\bD\r", "ABD", "ABD"},
      {"Esc starts over", 8,
       "AB\x1b"
       "CD\r",
       "CD", "CD      "},
      {"Esc then Enter gives nothing", 8, "ABC\x1b\r", "", "        "},
      {"extended keys ignored whole", 8, "A\0HB\0K\0S\r"s, "AB", "AB      "},
      {"control characters ignored", 8, "A\x7f\x01\tB\r", "AB", "AB      "},
      {"code page 437 letters", 8, "\x82t\xe9\xfe\xff\r", "\x82t\xe9\xfe", "étΘ■    "},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    console.shots.clear();
    console.type(c.keys);
    TextEntryResult result = textEntry(ui, c.n, EntryMode::Line);
    EXPECT_EQ(result.text, c.typed);
    EXPECT_EQ(text(kRow, kCol, c.n), c.shown);
    EXPECT_EQ(attr(kRow, kCol + c.n - 1), kFieldAttr);
    EXPECT_EQ(ui.video.cursor, at(kRow, kCol));
    EXPECT_FALSE(screen().cursorVisible);
    EXPECT_EQ(console.pendingKeys(), 0u);
    expectOnlyFieldTouched(c.n);
  }
}

// Esc with text clears the line; Esc on an empty line leaves the field as
// Cancel does, reading no further key, in each kind of line field.
TEST_F(TextEntryTest, EscOnAnEmptyLineCancels) {
  struct Case {
    const char* name;
    std::string keys;
    bool cancelled;
  };
  const Case cases[] = {
      {"Esc at once", "\x1b" "A\r", true},
      {"Esc clears, a second Esc leaves", "AB\x1b\x1b" "A\r", true},
      {"Backspace to nothing, then Esc", "A\b\x1b" "A\r", true},
      {"Esc clears, Enter ends", "AB\x1b\r" "A\r", false},
  };
  using Entry = TextEntryResult (*)(Ui&);
  const std::pair<const char*, Entry> entries[] = {
      {"a line", [](Ui& u) { return textEntry(u, 8, EntryMode::Line); }},
      {"a line in a short field", [](Ui& u) { return textEntry(u, 40, EntryMode::Line, 6); }},
      {"a long line", [](Ui& u) { return longLineEntry(u, 8, 40); }},
  };
  for (const auto& [entryName, entry] : entries) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(entryName) + ": " + c.name);
      SetUp();
      console.type(c.keys);
      TextEntryResult result = entry(ui);
      EXPECT_EQ(result.text, "");
      EXPECT_EQ(result.cancelled, c.cancelled);
      EXPECT_EQ(console.pendingKeys(), 2u);  // the "A\r" after it is left unread
      while (console.pendingKeys() > 0) ui.readKey();
      EXPECT_FALSE(screen().cursorVisible);
      EXPECT_EQ(ui.video.cursor, at(kRow, kCol));
      expectOnlyFieldTouched(8);
    }
  }
}

TEST_F(TextEntryTest, LineModeCursorFollowsTheText) {
  console.type(
      "AB\b\x1b"
      "C\r");
  textEntry(ui, 8, EntryMode::Line);
  std::vector<int> cols;
  for (const CellScreen& s : console.shots) {
    EXPECT_TRUE(s.cursorVisible);
    EXPECT_EQ(s.cursorRow, kRow);
    cols.push_back(s.cursorCol - kCol);
  }
  EXPECT_EQ(cols, (std::vector<int>{0, 1, 2, 1, 0, 1}));
}

// A name longer than its field: the field shows the end of it, with the
// cursor after the last character, and the whole of it comes back.
TEST_F(TextEntryTest, ALongLineShowsItsEndAndKeepsItAll) {
  struct Case {
    const char* name;
    std::string keys;
    int maxChars;
    std::string typed;
    std::string shown;  // the 8 cells afterwards
    int cursorCol;      // the hardware cursor before Enter, from the field start
  };
  const Case cases[] = {
      {"shorter than the field", "abc\r", 40, "abc", "abc     ", 3},
      {"one short of the field", "abcdefg\r", 40, "abcdefg", "abcdefg ", 7},
      {"as long as the field", "abcdefgh\r", 40, "abcdefgh", "bcdefgh ", 7},
      {"much longer", "my backup disk of 1991\r", 40, "my backup disk of 1991", "of 1991 ", 7},
      {"Backspace brings the start back", "abcdefghij\b\b\b\r", 40, "abcdefg", "abcdefg ", 7},
      {"at most maxChars", "abcdefghij\r", 9, "abcdefghi", "cdefghi ", 7},
      {"Esc starts over",
       "abcdefghij\x1b"
       "xy\r",
       40, "xy", "xy      ", 2},
      {"extended keys ignored", "ab\0Kc\r"s, 40, "abc", "abc     ", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    console.shots.clear();
    console.type(c.keys);
    TextEntryResult result = longLineEntry(ui, 8, c.maxChars);
    EXPECT_EQ(result.text, c.typed);
    EXPECT_EQ(text(kRow, kCol, 8), c.shown);
    EXPECT_EQ(console.shots.back().cursorCol - kCol, c.cursorCol);
    EXPECT_TRUE(console.shots.back().cursorVisible);
    EXPECT_FALSE(screen().cursorVisible);
    EXPECT_EQ(ui.video.cursor, at(kRow, kCol));
    expectOnlyFieldTouched(8);
  }
}

// A line longer than its field: the field shows its last cells - 1
// characters with the cursor after them, nothing past the field is touched,
// and the whole line comes back.
TEST_F(TextEntryTest, ALongLineInAShortFieldShowsItsEnd) {
  struct Case {
    const char* name;
    std::string keys;
    std::string typed;
    std::vector<std::string> shown;  // the 6 cells before each key is read
    std::vector<int> cursor;         // and the cursor's column in the field
  };
  const Case cases[] = {
      {"fits", "ABC\r", "ABC", {"      ", "A     ", "AB    ", "ABC   "}, {0, 1, 2, 3}},
      {"longer", "my backup\r", "my backup",
       {"      ", "m     ", "my    ", "my    ", "my b  ", "my ba ", "y bac ", " back ", "backu ",
        "ackup "},
       {0, 1, 2, 3, 4, 5, 5, 5, 5, 5}},
      {"Backspace brings the start back", "ABCDEFG\b\b\r", "ABCDE",
       {"      ", "A     ", "AB    ", "ABC   ", "ABCD  ", "ABCDE ", "BCDEF ", "CDEFG ", "BCDEF ",
        "ABCDE "},
       {0, 1, 2, 3, 4, 5, 5, 5, 5, 5}},
      {"Esc starts over", "ABCDEFGH\x1bX\r", "X",
       {"      ", "A     ", "AB    ", "ABC   ", "ABCD  ", "ABCDE ", "BCDEF ", "CDEFG ", "DEFGH ",
        "      ", "X     "},
       {0, 1, 2, 3, 4, 5, 5, 5, 5, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    console.shots.clear();
    console.type(c.keys);
    TextEntryResult result = textEntry(ui, 240, EntryMode::Line, 6);
    EXPECT_EQ(result.text, c.typed);
    std::vector<std::string> shown;
    std::vector<int> cursor;
    for (const CellScreen& shot : console.shots) {
      shown.push_back(textOf(shot, kRow, kCol, 6));
      cursor.push_back(shot.cursorCol - kCol);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(cursor, c.cursor);
    expectOnlyFieldTouched(6);
  }
}

}  // namespace
}  // namespace tonarc::testing
