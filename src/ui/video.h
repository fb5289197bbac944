#pragma once
// Text output on the cell screen: the TextCursor and TextAttribute that every
// primitive shares, and the stack of framed windows that save and restore the
// cells they cover.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/console.h"

namespace tonarc {

// A screen position word: row in the high byte, column in the low byte.
constexpr uint16_t at(int row, int col) { return static_cast<uint16_t>((row << 8) + col); }
constexpr int rowOf(uint16_t position) { return position >> 8; }
constexpr int colOf(uint16_t position) { return position & 0xFF; }

// How a text too long for its field is shortened around the "~" that marks
// every shortened name on the screen: its first cells - 1 characters and the
// mark, or its start, the mark and its end, for names that differ only at
// their ends ("take-44100Hz-left.wav", "take-44100Hz-right.wav").
enum class Shortening : uint8_t { KeepStart, KeepBothEnds };

// Code page 437 text for a field of `cells` cells: as it is when it fits,
// otherwise shortened.
std::string fitToCells(std::string_view cp437, size_t cells,
                       Shortening how = Shortening::KeepStart);

// The colours of the screen's parts, by what they show. Commands name a
// colour by its role; only the toolkit knows the attribute byte behind it
// (background in the high nibble, foreground in the low, bit 7 blink).
// Roles of one byte stay apart, so that one can change alone.
enum class Colour : uint8_t {
  Plain = 0x07,           // templates, blanked fields, the status line's resting state
  Bright = 0x0F,          // messages, figures, the fields of a panel
  Name = 0x09,            // tone and patch names in the lists
  Selection = 0x1B,       // the selection bar, the active drive's title
  Error = 0x8C,           // a failure on the status line (blinking red)
  DriveError = 0x47,      // "Error!!!" in a drive's status field
  Window = 0x1F,          // framed windows
  TitleBar = 0x70,        // the title row
  Version = 0x5F,         // the version on the title row
  Quiet = 0x19,           // the labels of the tone editor, the Ins and MIDI windows
  Field = 0x1B,           // names and values shown in a window: a file listed, a song, a tone's field
  NameWindow = 0x1B,      // the windows that ask for a file's name: I, and D's new image
  Progress = 0x1F,        // what the Ins progress window says it writes
  FieldHighlight = 0x31,  // the field the tone editor works on
  ListBar = 0x30,         // the bar on the song a W30>>MID writes
  Info = 0x70,            // the figures of a MIDI file's conversion
  LampLit = 0x06,         // a lamp of the left column that is on
  LampOut = 0x07,         // one that is off
  TempoLamp = 0x82,       // the Tempo lamp, blinking
};
constexpr uint8_t attributeOf(Colour colour) { return static_cast<uint8_t>(colour); }

class Video {
 public:
  explicit Video(CellScreen& screen) : screen_(screen) {}

  uint16_t cursor = 0;        // TextCursor
  uint8_t attribute = 0x07;   // TextAttribute
  uint16_t fieldPosition = 0; // for fillAttributes; its column counts from 1

  // The colour of the text drawn after it (TextAttribute), for the calls
  // that draw in the current colour.
  void setColour(Colour colour) { attribute = attributeOf(colour); }

  // Clears the screen and hides the hardware cursor (the mode set at start).
  void initVideo();
  // Clears the screen and gives the cursor back (the mode set at exit).
  void restoreVideo();

  void placeCursor();
  // The thin line cursor of a text entry, or none.
  void showCursor(bool visible);

  // Writes the bytes up to the first NUL at TextCursor; the cursor follows.
  void printString(std::string_view cp437);
  void repeatChar(uint8_t ch, int n);
  // Right-aligned in a field of width cells; only the last width digits show.
  // Neither cursor moves.
  void printNumber(uint32_t value, int width);
  void fillAttributes(uint16_t position, int n, uint8_t attr);
  // count names of `cells` bytes each (a NUL ends one early), one per row.
  void printNameList(std::span<const uint8_t> names, int count, int cells = 12);
  void blankBox(int width, int height);

  void openWindow(int width, int height);
  // "╣ title ╠" (code page 437) on a window's frame at position, in the
  // window's colour (TextAttribute).
  void frameTitle(uint16_t position, std::string_view title);
  void closeWindow();
  int windowDepth() const { return static_cast<int>(windows_.size()); }

  // One cell written directly, for lamps and markers.
  void putCell(uint16_t position, uint8_t ch, uint8_t attr);

  // The same at a position, in a colour named by its role: TextCursor and
  // TextAttribute are left as the call above leaves them after both are set.
  void print(uint16_t position, std::string_view cp437, Colour colour);
  void printNumber(uint16_t position, uint32_t value, int width, Colour colour);
  void repeatChar(uint16_t position, uint8_t ch, int n, Colour colour);
  void blankBox(uint16_t position, int width, int height, Colour colour);
  void fillAttributes(uint16_t position, int n, Colour colour) {
    fillAttributes(position, n, attributeOf(colour));
  }
  void putCell(uint16_t position, uint8_t ch, Colour colour) {
    putCell(position, ch, attributeOf(colour));
  }
  // A framed window whose frame cell is at position, and its title on the
  // top frame two cells in, when it has one.
  void openWindow(uint16_t position, int width, int height, Colour colour,
                  std::string_view title = {});
  // Braille pictures (UTF-8, one character a cell) from a position on: a
  // blank pattern where a terminal cannot show one is a blank, any other a dot.
  void printBraille(uint16_t position, std::string_view utf8, Colour colour);
  CellScreen& screen() { return screen_; }

 private:
  // Writes a cell at a linear buffer offset; offsets outside the buffer drop.
  void writeLinear(int offset, uint8_t ch, uint8_t attr);

  struct WindowRecord {
    int row, col, width, height;  // frame cell and outer size
    std::vector<Cell> saved;
  };
  CellScreen& screen_;
  std::vector<WindowRecord> windows_;
};

}  // namespace tonarc
