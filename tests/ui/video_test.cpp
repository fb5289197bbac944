#include "ui/video.h"

#include "ui/ui_fixture.h"

namespace tonarc::testing {
namespace {

using VideoTest = UiTest;

struct NumberCase {
  uint32_t value;
  int width;
  const char* shown;
};

TEST_F(VideoTest, PrintNumberRightAlignsAndKeepsOnlyTheLastDigits) {
  const NumberCase cases[] = {
      {0, 2, " 0"},
      {123, 2, "23"},
      {655360, 6, "655360"},  // intermediate quotients that are multiples of 65536
      {4294967295u, 10, "4294967295"},
      {7, 16, "               7"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.value);
    screen().clear();
    ui.video.cursor = at(5, 10);
    ui.video.attribute = 0x1E;
    ui.video.printNumber(c.value, c.width);
    EXPECT_EQ(text(5, 10, c.width), c.shown);
    EXPECT_EQ(attr(5, 10), 0x1E);
    EXPECT_EQ(attr(5, 10 + c.width - 1), 0x1E);
    EXPECT_EQ(attr(5, 10 + c.width), 0x07) << "wrote past its field";
    EXPECT_EQ(ui.video.cursor, at(5, 10)) << "printNumber moved TextCursor";
  }
}

TEST_F(VideoTest, PrintNumberBlanksAreCharacterZero) {
  ui.video.printNumber(5, 3);
  EXPECT_EQ(screen().at(0, 0).ch, 0);
  EXPECT_EQ(screen().at(0, 1).ch, 0);
  EXPECT_EQ(screen().at(0, 2).ch, '5');
}

// Only the field of the given width is written: the digits of a wider
// number before it stay.
TEST_F(VideoTest, NarrowNumberOverWiderLeavesTheRest) {
  ui.video.cursor = at(4, 0);
  ui.video.printNumber(123, 3);
  ui.video.cursor = at(4, 2);  // the units cell of the wider field
  ui.video.printNumber(9, 1);
  EXPECT_EQ(text(4, 0, 4), "129 ");

  ui.video.cursor = at(6, 0);
  ui.video.printNumber(123, 3);
  ui.video.printNumber(9, 1);  // the same TextCursor: the field's first cell
  EXPECT_EQ(text(6, 0, 4), "923 ");
}

TEST_F(VideoTest, PrintStringMovesTheCursorAndStopsAtNul) {
  ui.video.cursor = at(2, 78);
  ui.video.printString(std::string_view("AB\0C", 4));
  EXPECT_EQ(text(2, 78, 2), "AB");
  EXPECT_EQ(ui.video.cursor, at(2, 80));  // not wrapped
  EXPECT_EQ(screen().cursorRow, 2);
  EXPECT_EQ(screen().cursorCol, 80);
  EXPECT_EQ(text(3, 0, 1), " ");
}

TEST_F(VideoTest, RepeatCharRunsOnToTheNextRow) {
  ui.video.cursor = at(1, 78);
  ui.video.repeatChar('x', 4);
  EXPECT_EQ(text(1, 78, 2), "xx");
  EXPECT_EQ(text(2, 0, 3), "xx ");
  EXPECT_EQ(ui.video.cursor, at(1, 82));
}

TEST_F(VideoTest, WindowCoversItsFrameAndPutsTheCursorInside) {
  fillPattern();
  const CellScreen before = screen();
  ui.video.cursor = at(9, 32);
  ui.video.attribute = 0x70;
  ui.video.openWindow(17, 1);

  EXPECT_EQ(ui.video.cursor, at(10, 33));
  EXPECT_EQ(text(9, 32, 19), "╔═════════════════╗");
  EXPECT_EQ(text(10, 32, 19), "║                 ║");
  EXPECT_EQ(text(11, 32, 19), "╚═════════════════╝");
  for (int r = 9; r <= 11; ++r) {
    for (int c = 32; c <= 50; ++c) EXPECT_EQ(attr(r, c), 0x70) << r << "," << c;
  }
  // Nothing outside rows 9-11, columns 32-50.
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      if (r >= 9 && r <= 11 && c >= 32 && c <= 50) continue;
      ASSERT_EQ(screen().at(r, c), before.at(r, c)) << r << "," << c;
    }
  }
}

TEST_F(VideoTest, NestedWindowsRestoreTheScreenExactly) {
  fillPattern();
  const CellScreen before = screen();
  ui.video.cursor = at(2, 5);
  ui.video.attribute = 0x1F;
  ui.video.openWindow(30, 10);
  ui.video.printString("inside");
  const CellScreen afterFirst = screen();

  ui.video.cursor = at(6, 20);  // overlaps the first window and the screen beyond it
  ui.video.attribute = 0x4E;
  ui.video.openWindow(40, 3);
  EXPECT_EQ(ui.video.windowDepth(), 2);

  ui.video.closeWindow();
  EXPECT_EQ(screen().cells, afterFirst.cells);
  ui.video.closeWindow();
  EXPECT_EQ(screen().cells, before.cells);
  EXPECT_EQ(ui.video.windowDepth(), 0);
  // closeWindow leaves TextCursor and TextAttribute alone.
  EXPECT_EQ(ui.video.cursor, at(7, 21));
  EXPECT_EQ(ui.video.attribute, 0x4E);
}

TEST_F(VideoTest, CloseWindowWithNoneOpenChangesNothing) {
  fillPattern();
  const CellScreen before = screen();
  ui.video.cursor = at(4, 4);
  ui.video.closeWindow();
  EXPECT_EQ(screen().cells, before.cells);
  EXPECT_EQ(ui.video.cursor, at(4, 4));
  EXPECT_EQ(ui.video.windowDepth(), 0);
}

TEST_F(VideoTest, FillAttributesCountsItsColumnFromOne) {
  fillPattern();
  const CellScreen before = screen();
  ui.video.cursor = at(7, 7);
  ui.video.fillAttributes(at(0, 11), 21, 0x3B);
  for (int c = 0; c < kScreenCols; ++c) {
    EXPECT_EQ(screen().at(0, c).ch, before.at(0, c).ch);
    EXPECT_EQ(attr(0, c), c >= 10 && c <= 30 ? 0x3B : before.at(0, c).attr) << c;
  }
  EXPECT_EQ(ui.video.cursor, at(7, 7));
  EXPECT_EQ(ui.video.attribute, 0x07);
}

TEST_F(VideoTest, FillAttributesContinuesOnTheNextRow) {
  ui.video.fillAttributes(at(3, 80), 3, 0x5A);
  EXPECT_EQ(attr(3, 78), 0x07);
  EXPECT_EQ(attr(3, 79), 0x5A);
  EXPECT_EQ(attr(4, 0), 0x5A);
  EXPECT_EQ(attr(4, 1), 0x5A);
  EXPECT_EQ(attr(4, 2), 0x07);
}

TEST_F(VideoTest, PrintNameListPadsEachNameToTwelveCells) {
  fillPattern();
  const uint8_t names[] = {'A', 'B', 'C', '.', 'W', 'A', 'V', 0,   'x', 'x', 'x', 'x',
                           'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', '.', 'W', 'A', 'V'};
  ui.video.cursor = at(4, 10);
  ui.video.attribute = 0x09;
  ui.video.printNameList(names, 3);  // the third entry lies past the list: blank
  EXPECT_EQ(text(4, 10, 12), "ABC.WAV     ");
  EXPECT_EQ(text(5, 10, 12), "ABCDEFGH.WAV");
  EXPECT_EQ(text(6, 10, 12), "            ");
  EXPECT_EQ(attr(6, 21), 0x09);
  EXPECT_NE(attr(4, 22), 0x09);  // nothing past the 12 cells
  EXPECT_EQ(ui.video.cursor, at(4, 10));
}

TEST(FitToCells, ShortensAroundTheMarkKeepingTheStartOrBothEnds) {
  struct Case {
    std::string_view text;
    size_t cells;
    Shortening how;
    std::string_view shown;
  };
  const Case cases[] = {
      {"SHORT.WAV", 12, Shortening::KeepStart, "SHORT.WAV"},
      {"SHORT.WAV", 9, Shortening::KeepBothEnds, "SHORT.WAV"},
      {"test-44100Hz-2ch.wav", 12, Shortening::KeepStart, "test-44100H~"},
      {"test-44100Hz-2ch.wav", 12, Shortening::KeepBothEnds, "test~2ch.wav"},
      {"test-44100Hz-1ch.wav", 12, Shortening::KeepBothEnds, "test~1ch.wav"},
      {"abcdef", 5, Shortening::KeepBothEnds, "a~def"},
      {"abcdef", 2, Shortening::KeepBothEnds, "~f"},
      {"abcdef", 1, Shortening::KeepBothEnds, "~"},
      {"abcdef", 0, Shortening::KeepBothEnds, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.cells));
    const std::string shown = fitToCells(c.text, c.cells, c.how);
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(shown.size(), c.cells);
  }
}

TEST_F(VideoTest, BlankBoxKeepsItsColumn) {
  fillPattern();
  ui.video.cursor = at(1, 2);
  ui.video.attribute = 0x20;
  ui.video.blankBox(3, 2);
  EXPECT_EQ(text(1, 2, 3), "   ");
  EXPECT_EQ(text(2, 2, 3), "   ");
  EXPECT_NE(text(1, 5, 1), " ");
  EXPECT_NE(text(3, 2, 1), " ");
  EXPECT_EQ(attr(2, 4), 0x20);
  EXPECT_EQ(ui.video.cursor, at(1, 2));
}

}  // namespace
}  // namespace tonarc::testing
