#include "ui/ui.h"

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

std::string_view messageText(int index) {
  if (index < 0 || index >= kMessageCount) return {};
  return kMessages[index];
}

void Ui::showMessage(int index, int8_t rowSelector) {
  messageHistory = static_cast<uint16_t>(((messageHistory & 0xFF) << 8) | (index & 0xFF));
  uint16_t saved = video.cursor;
  int row = rowSelector > 0 ? 24 : 23;
  video.cursor = at(row, 0);
  video.repeatChar(' ', kScreenCols);
  video.cursor = at(row, 1);
  video.printString(messageText(index));
  // The hardware cursor stays behind the text, as the status line leaves it.
  video.cursor = saved;
}

void Ui::showStatus(std::string_view cp437, Colour colour) {
  say(fitToCells(cp437, kScreenCols - 1), colour);
  video.setColour(Colour::Plain);
}

void Ui::showStatusText(std::string_view text) {
  uint16_t saved = video.cursor;
  video.cursor = at(23, 0);
  video.repeatChar(' ', kScreenCols);
  video.cursor = at(23, 1);
  video.printString(text.substr(0, kScreenCols - 1));
  video.cursor = saved;
}

}  // namespace tonarc
