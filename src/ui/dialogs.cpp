#include "ui/dialogs.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tonarc {

namespace {

constexpr std::array<ChoiceDefinition, kChoiceCount> kDefinitions = {{
    {2, 24, 0x70, 0x07, at(9, 32), "RAM A|RAM B"},
    {2, 14, 0x70, 0x07, at(9, 32), "Cut|Cancel"},
    {2, 4, 0x70, 0x07, at(9, 32), "Next|Create!"},
    {2, 1, 0x70, 0x07, at(9, 32), "Continue|Quit!"},
    {2, 28, 0x47, 0x0F, at(9, 32), "Cancel|Delete!"},
    {2, 12, 0x47, 0x0F, at(9, 32), "Cancel|Format!"},
    {2, 22, 0x19, 0x1B, at(9, 26), "Roland>>PC|PC>>Roland"},
    {2, 6, 0x47, 0x0F, at(9, 32), "Retry|Ignore"},
    {2, 27, 0x1F, 0x70, at(9, 32), "DISK|FILE"},
    {2, 26, 0x1F, 0x70, at(9, 32), "All|Tone"},
    {2, 8, 0x47, 0x0F, at(9, 32), "Retry|Cancel"},
    {2, 17, 0x47, 0x0F, at(9, 32), "Retry|Cancel"},
    {2, 30, 0x47, 0x0F, at(9, 32), "Cut|Cancel"},
    {2, 0xFF, 0x19, 0x1B, at(9, 26), "MID>>W30|W30>>MID"},
    {3, 0xFF, 0x70, 0x07, at(9, 21), "To 30 kHz|To 15 kHz|Keep samples"},
    {2, 0xFF, 0x70, 0x07, at(9, 27), "First channel|Mix all"},
    {2, 0xFF, 0x47, 0x0F, at(9, 32), "Go on|Stop!"},
    {2, 0xFF, 0x70, 0x07, at(9, 32), "Cut|Cancel"},
    {3, 0xFF, 0x47, 0x0F, at(9, 26), "Replace|New name|Cancel", 2},
    {2, 0xFF, 0x47, 0x0F, at(9, 32), "Cancel|Write!"},
}};

constexpr uint8_t kFrameSide = 0xBA;

bool isSpace(const Cell& cell) { return cell.ch == ' '; }

// Paints one button from its first cell rightwards: the leading space, the
// label and one trailing space. Stops at the second space in a row or at the
// frame; returns the linear offset where it stopped, the next button's start.
int paintRight(CellScreen& screen, int start, uint8_t attr) {
  int offset = start;
  bool lastWasSpace = false;
  bool first = true;
  while (offset < kScreenRows * kScreenCols) {
    Cell& cell = screen.cells[offset];
    if (cell.ch == kFrameSide) break;
    if (!first && isSpace(cell) && lastWasSpace) break;
    lastWasSpace = isSpace(cell);
    cell.attr = attr;
    first = false;
    ++offset;
  }
  return offset;
}

// The inverse walk: from the current button's start leftwards across the
// previous button's trailing space, label and leading space. Returns the
// previous button's start.
int paintLeft(CellScreen& screen, int currentStart, uint8_t attr) {
  int offset = currentStart - 1;
  bool lastWasSpace = false;
  bool first = true;
  int start = currentStart;
  while (offset >= 0) {
    Cell& cell = screen.cells[offset];
    if (cell.ch == kFrameSide) break;
    if (!first && isSpace(cell) && lastWasSpace) break;
    lastWasSpace = isSpace(cell);
    cell.attr = attr;
    start = offset;
    first = false;
    --offset;
  }
  return start;
}

}  // namespace

const ChoiceDefinition& choiceDefinition(Choice choice) {
  return kDefinitions[static_cast<size_t>(choice)];
}

uint16_t runChoiceDialog(Ui& ui, Choice choice) {
  return runChoiceDialog(ui, choiceDefinition(choice));
}

uint16_t runChoiceDialog(Ui& ui, Choice choice, std::string_view question) {
  Video& video = ui.video;
  CellScreen& screen = video.screen();
  const auto row = screen.cells.begin() + kStatusRow * kScreenCols;
  const std::vector<Cell> status(row, row + kScreenCols);
  const auto tail = screen.statusTail;
  const bool transient = ui.statusTransient();
  const uint8_t savedAttribute = video.attribute;
  ui.say(question, Colour::Bright);
  ChoiceDefinition definition = choiceDefinition(choice);
  definition.messageIndex = 0xFF;
  uint16_t result = runChoiceDialog(ui, definition);
  // The line says again what it said before the question.
  std::copy(status.begin(), status.end(), row);
  screen.statusTail = tail;
  ui.setStatusTransient(transient);
  video.attribute = savedAttribute;
  return result;
}

uint16_t runChoiceDialog(Ui& ui, const ChoiceDefinition& def) {
  Video& video = ui.video;
  uint16_t savedCursor = video.cursor;
  if (def.messageIndex != 0xFF) ui.say(def.messageIndex, Colour::Bright);
  video.cursor = def.position;
  video.attribute = def.normalAttr;

  int width = 2;
  for (char c : def.labels) width += c == '|' ? 2 : 1;
  video.openWindow(width, 1);

  // The inner row: a space, label 1, two spaces, label 2, a space.
  uint16_t inner = video.cursor;
  video.cursor = static_cast<uint16_t>(inner + 1);
  for (char c : def.labels) {
    if (c == '|') {
      video.printString("  ");
    } else {
      char text[2] = {c, 0};
      video.printString(std::string_view(text, 1));
    }
  }

  CellScreen& screen = video.screen();
  int innerOffset = rowOf(inner) * kScreenCols + colOf(inner);
  // Button starts, found as the paint walks; button 1 starts at the first
  // inner cell. The walk passes the buttons before the first lit one.
  std::array<int, 8> starts{};
  starts[1] = innerOffset;
  int current = 1;
  int stopped = paintRight(screen, starts[1], def.firstButton == 1 ? def.highlightAttr : def.normalAttr);
  while (current < def.firstButton && current < def.buttonCount) {
    starts[current + 1] = stopped;
    ++current;
    stopped = paintRight(screen, starts[current],
                         current == def.firstButton ? def.highlightAttr : def.normalAttr);
  }

  uint16_t result = kCancelled;
  for (;;) {
    uint8_t key = ui.readKey();
    if (key == 0x4B) {
      if (current == 1) continue;
      paintRight(screen, starts[current], def.normalAttr);
      starts[current - 1] = paintLeft(screen, starts[current], def.highlightAttr);
      --current;
      stopped = paintRight(screen, starts[current], def.highlightAttr);
    } else if (key == 0x4D) {
      if (current == def.buttonCount) continue;
      paintRight(screen, starts[current], def.normalAttr);
      starts[current + 1] = stopped;
      ++current;
      stopped = paintRight(screen, starts[current], def.highlightAttr);
    } else if (key == keys::kEnter) {
      result = static_cast<uint16_t>(current);
      break;
    } else if (key == keys::kEsc) {
      result = kCancelled;
      break;
    }
  }

  video.closeWindow();
  if (def.messageIndex != 0xFF) ui.say(ui.messageHistory >> 8, Colour::Bright);
  video.cursor = savedCursor;
  return result;
}

namespace {

Answer answerOf(uint16_t result) {
  return result == 1 ? Answer::Left : result == 2 ? Answer::Right : Answer::Escape;
}

}  // namespace

Answer ask(Ui& ui, Choice choice) { return answerOf(runChoiceDialog(ui, choice)); }

Answer ask(Ui& ui, Choice choice, std::string_view question) {
  return answerOf(runChoiceDialog(ui, choice, question));
}

}  // namespace tonarc
