#include "ui/ui.h"

#include <algorithm>
#include <array>

namespace tonarc {

namespace {
constexpr std::array<std::string_view, kMessageCount> kMessages = {
    "Tonarchivator for Roland W30 V3.5 Beta",
    "[F]ormat [G]MID>W30 [Ins]ert wave(s) [P]ut tone to PC [Enter] edit tone",
    "Converting and reading sound!",
    "User Abort!!!",
    "Want You select next wavefile ?",
    "Unknown format",
    "Bad Sektor !!!",
    "Error!",
    "Please insert W30/S550 disk in drive A:\\ and press [Retry]",
    "This file is not in current directory!",
    "Copying tone!!!",
    "W30 Sample Memory is full!!!",
    "This function will write W30 blank disk to your floppy or diskimage!!!",
    "File is not a Microsoft Wavefile!",
    "File is too big to fit in RAM!!!",
    "Tone is not free!!!",
    "Converting and writing sound(s)!",
    "Write protected disk!!! Unprotect disk and press [Retry]",
    "Want you save changes? (ENTER-Y/ESC-N)",
    "PLEASE WAIT!!! Moving tone data on the disk!",
    "Please select wavefile!!!",
    "PLEASE WAIT!!! Formatting disk or diskimage to blank W30 disk...",
    "Reading or writing Roland disk image.",
    "Invalid track 0 - cant read header!!!",
    "Select W30 memory bank.",
    "Target tone is not free!!!",
    "Want you copy all tone with subtones or only this part of tone?",
    "Please select which device you want read! (DISK=A:, FILE=diskimage)",
    "Are you sure to delete tone?",
    "Writing tone to *.ton file...",
    "MIDI file is too long! Sound&Song max 7000 steps, Song max 15000 steps",
};
}  // namespace

namespace {

// The messages that report work under way or ask something: once their
// command is over they say nothing true.
bool transientMessage(int index) {
  switch (static_cast<Message>(index)) {
    case Message::ReadingSound:
    case Message::SelectNextWave:
    case Message::InsertDisk:
    case Message::CopyingTone:
    case Message::FormatWarning:
    case Message::WritingSounds:
    case Message::WriteProtected:
    case Message::SaveChanges:
    case Message::MovingToneData:
    case Message::SelectWave:
    case Message::Formatting:
    case Message::TransferringImage:
    case Message::SelectBank:
    case Message::CopyAllOrPart:
    case Message::SelectDevice:
    case Message::ConfirmDelete:
    case Message::WritingToneFile:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string_view messageText(int index) {
  if (index < 0 || index >= kMessageCount) return {};
  return kMessages[index];
}

void Ui::showMessage(int index, int8_t rowSelector) {
  messageHistory = static_cast<uint16_t>(((messageHistory & 0xFF) << 8) | (index & 0xFF));
  if (rowSelector > 0) {
    uint16_t saved = video.cursor;
    video.cursor = at(kTitleRow, 0);
    video.repeatChar(' ', kScreenCols);
    video.cursor = at(kTitleRow, 1);
    video.printString(messageText(index));
    video.cursor = saved;
    return;
  }
  writeStatusLine(messageText(index));
  statusTransient_ = transientMessage(index);
}

int Ui::statusCells() const { return console_.screen().statusCols() - 1; }

void Ui::showStatus(std::string_view cp437, Colour colour) {
  say(fitToCells(cp437, static_cast<size_t>(statusCells())), colour);
  video.setColour(Colour::Plain);
}

void Ui::showStatusText(std::string_view text) {
  writeStatusLine(text);
  statusTransient_ = false;
}

void Ui::writeStatusLine(std::string_view text) {
  // The hardware cursor stays behind the text, as the status line leaves it.
  uint16_t saved = video.cursor;
  video.cursor = at(kStatusRow, 0);
  video.repeatChar(' ', kScreenCols);
  video.cursor = at(kStatusRow, 1);
  text = text.substr(0, std::min(text.find('\0'), static_cast<size_t>(statusCells())));
  const size_t inRow = std::min(text.size(), static_cast<size_t>(kScreenCols - 1));
  video.printString(text.substr(0, inRow));
  // What reaches past column 80 goes on in a wider terminal's cells.
  CellScreen& screen = video.screen();
  const size_t tailCells = static_cast<size_t>(screen.statusCols() - kScreenCols);
  for (size_t k = 0; k < screen.statusTail.size(); ++k) {
    const size_t at = inRow + k;
    const bool shown = k < tailCells && at < text.size();
    screen.statusTail[k] = Cell{shown ? static_cast<uint8_t>(text[at]) : uint8_t{' '},
                                k < tailCells ? video.attribute : uint8_t{0x07}, 0};
  }
  video.cursor = saved;
  statusWritten_ = true;
}

}  // namespace tonarc
