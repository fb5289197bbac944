#pragma once
// A short value typed into a field on the screen: a line of text, or a number
// of decimal digits with an optional minus sign.

#include <cstdint>
#include <string>

#include "ui/ui.h"

namespace tonarc {

enum class EntryMode : uint8_t { Line = 0, Number = 1 };

struct TextEntryResult {
  // LineMode: the characters typed (at most n, without the CR); empty means
  // nothing was typed and the caller keeps the old value.
  std::string text;
  // NumberMode: the magnitude, and whether a minus sign was typed.
  uint32_t value = 0;
  bool minus = false;
  // NumberMode: Esc was pressed. LineMode: Esc was pressed on an empty
  // line (with text it only clears the line); the text is then empty.
  bool cancelled = false;
};

// The field starts at TextCursor, n cells long, in TextAttribute. A line
// of up to n characters may have a field of fewer cells: it then shows the
// end of what is typed, where the typing goes on.
TextEntryResult textEntry(Ui& ui, int n, EntryMode mode, int cells = 0);

// A line of up to maxChars characters in a field of `cells` cells, at
// TextCursor in TextAttribute, for names longer than any field: once the
// text reaches the field's last cell it moves left, so that its end and the
// cursor after it stay in view. The keys of LineMode; Enter with nothing
// typed gives an empty text, and so does Esc on an empty line, cancelled.
TextEntryResult longLineEntry(Ui& ui, int cells, int maxChars);

// The same with the field at position in a colour: TextCursor and
// TextAttribute are set to them first.
TextEntryResult textEntry(Ui& ui, uint16_t position, Colour colour, int n, EntryMode mode,
                          int cells = 0);
TextEntryResult longLineEntry(Ui& ui, uint16_t position, Colour colour, int cells, int maxChars);

}  // namespace tonarc
