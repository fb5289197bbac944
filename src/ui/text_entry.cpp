#include "ui/text_entry.h"

#include <vector>

namespace tonarc {

namespace {

void echo(Video& video, uint8_t ch) {
  char text[1] = {static_cast<char>(ch)};
  video.printString(std::string_view(text, 1));
}

// Digits and at most one minus sign, taken back newest first by Backspace.
TextEntryResult numberEntry(Ui& ui, int n, uint16_t fieldStart) {
  Video& video = ui.video;
  TextEntryResult result;
  std::vector<uint8_t> typed;  // in the order typed, the minus sign included
  int placesLeft = n;
  for (;;) {
    uint8_t key = ui.readKey();
    if (key == keys::kEnter) break;
    if (key == keys::kEsc) {
      // Blank the field from its start, and the cell past it that a minus
      // sign typed with all n digits reaches; nothing outside it.
      const int written = video.cursor - fieldStart;
      video.cursor = fieldStart;
      video.repeatChar(' ', written > n ? written : n);
      video.cursor = fieldStart;
      video.showCursor(false);
      return TextEntryResult{{}, 0, false, true};
    }
    if (key == '-') {
      if (result.minus) continue;
      result.minus = true;
      typed.push_back(key);
      echo(video, key);
    } else if (key == keys::kBackspace) {
      if (typed.empty()) continue;
      if (typed.back() == '-') {
        result.minus = false;
      } else {
        ++placesLeft;
      }
      typed.pop_back();
      video.cursor = static_cast<uint16_t>(video.cursor - 1);
      echo(video, ' ');
      video.cursor = static_cast<uint16_t>(video.cursor - 1);
      video.placeCursor();
    } else if (key == 0) {
      // The scan code of the extended key is still waiting; drop it.
      ui.flushKeys();
    } else if (key >= '0' && key <= '9') {
      if (placesLeft == 0) continue;
      typed.push_back(key);
      --placesLeft;
      echo(video, key);
    }
  }
  for (uint8_t ch : typed) {
    if (ch != '-') result.value = result.value * 10 + static_cast<uint32_t>(ch - '0');
  }
  video.showCursor(false);
  return result;
}

// Our stand-in for the DOS buffered line input: printable characters up to
// n, Backspace, Enter to end, Esc to start the line over or, on an empty
// line, to leave it as cancelled. In a field of
// fewer than n cells the line shows its last cells - 1 characters, with
// the cursor after them.
TextEntryResult lineEntry(Ui& ui, int n, int cells, uint16_t fieldStart) {
  Video& video = ui.video;
  TextEntryResult result;
  std::string& text = result.text;
  const bool scrolls = cells < n;
  auto shown = [&] {
    const size_t room = static_cast<size_t>(cells - 1);
    return text.size() > room ? std::string_view(text).substr(text.size() - room) : std::string_view(text);
  };
  auto cursorAtEnd = [&] {
    video.cursor = static_cast<uint16_t>(fieldStart + (scrolls ? shown().size() : text.size()));
    video.placeCursor();
  };
  auto redraw = [&] {
    video.cursor = fieldStart;
    video.printString(shown());
    video.repeatChar(' ', cells - static_cast<int>(shown().size()));
  };
  for (;;) {
    uint8_t key = ui.readKey();
    if (key == keys::kEnter) break;
    if (key == 0) {
      ui.readKey();  // the scan code; extended keys do not edit the line
    } else if (key == keys::kEsc) {
      if (text.empty()) {
        result.cancelled = true;
        break;
      }
      text.clear();
      video.cursor = fieldStart;
      video.repeatChar(' ', cells);
    } else if (key == keys::kBackspace) {
      if (text.empty()) continue;
      text.pop_back();
      if (scrolls) {
        redraw();
      } else {
        cursorAtEnd();
        echo(video, ' ');
      }
    } else if (key >= 0x20 && key != 0x7F && key != 0xFF) {
      if (static_cast<int>(text.size()) >= n) continue;
      if (scrolls) {
        text.push_back(static_cast<char>(key));
        redraw();
      } else {
        cursorAtEnd();
        echo(video, key);
        text.push_back(static_cast<char>(key));
      }
    }
    cursorAtEnd();
  }
  video.cursor = fieldStart;
  video.showCursor(false);
  return result;
}

// The end of `text` as the field shows it: all of it while it leaves the
// last cell for the cursor, else its last cells - 1 characters.
void showLineEnd(Video& video, uint16_t fieldStart, int cells, const std::string& text) {
  const size_t room = static_cast<size_t>(cells - 1);
  const std::string_view shown = text.size() <= room
                                     ? std::string_view(text)
                                     : std::string_view(text).substr(text.size() - room);
  video.cursor = fieldStart;
  video.repeatChar(' ', cells);
  video.cursor = fieldStart;
  video.printString(shown);
}

}  // namespace

TextEntryResult textEntry(Ui& ui, int n, EntryMode mode, int cells) {
  Video& video = ui.video;
  if (cells <= 0 || cells > n || mode == EntryMode::Number) cells = n;
  uint16_t fieldStart = video.cursor;
  video.repeatChar(' ', cells);
  video.cursor = fieldStart;
  video.placeCursor();
  video.showCursor(true);
  return mode == EntryMode::Number ? numberEntry(ui, n, fieldStart)
                                   : lineEntry(ui, n, cells, fieldStart);
}

TextEntryResult longLineEntry(Ui& ui, int cells, int maxChars) {
  Video& video = ui.video;
  const uint16_t fieldStart = video.cursor;
  TextEntryResult result;
  std::string& text = result.text;
  video.showCursor(true);
  for (;;) {
    showLineEnd(video, fieldStart, cells, text);
    uint8_t key = ui.readKey();
    if (key == keys::kEnter) break;
    if (key == 0) {
      ui.readKey();  // the scan code; extended keys do not edit the line
    } else if (key == keys::kEsc) {
      if (text.empty()) {
        result.cancelled = true;
        break;
      }
      text.clear();
    } else if (key == keys::kBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (key >= 0x20 && key != 0x7F && key != 0xFF) {
      if (static_cast<int>(text.size()) < maxChars) text.push_back(static_cast<char>(key));
    }
  }
  video.cursor = fieldStart;
  video.showCursor(false);
  return result;
}

TextEntryResult textEntry(Ui& ui, uint16_t position, Colour colour, int n, EntryMode mode,
                          int cells) {
  ui.video.setColour(colour);
  ui.video.cursor = position;
  return textEntry(ui, n, mode, cells);
}

TextEntryResult longLineEntry(Ui& ui, uint16_t position, Colour colour, int cells, int maxChars) {
  ui.video.setColour(colour);
  ui.video.cursor = position;
  return longLineEntry(ui, cells, maxChars);
}

}  // namespace tonarc
