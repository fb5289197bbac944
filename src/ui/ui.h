#pragma once
// The text-mode user interface: one object holding the screen primitives, the
// status line state and the keyboard, handed to every dialog and field.

#include <cstdint>
#include <string_view>

#include "terminal/console.h"
#include "ui/video.h"

namespace tonarc {

// Result of a dialog, the file chooser or a number entry cancelled with Esc.
constexpr uint16_t kCancelled = 0xFFFF;

namespace keys {
constexpr uint8_t kEnter = 0x0D, kTab = 0x09, kEsc = 0x1B, kBackspace = 0x08;
}  // namespace keys

// The status-line texts by what they say, in the order of the message table.
enum class Message : uint8_t {
  Title = 0,             // "Tonarchivator for Roland W30 V3.5 Beta"
  KeyHint = 1,           // "[F]ormat [G]MID>W30 ...": the idle status line
  ReadingSound = 2,      // "Converting and reading sound!"
  UserAbort = 3,         // "User Abort!!!"
  SelectNextWave = 4,    // "Want You select next wavefile ?"
  UnknownFormat = 5,     // "Unknown format"
  BadSector = 6,         // "Bad Sektor !!!"
  Error = 7,             // "Error!"
  InsertDisk = 8,        // "Please insert W30/S550 disk ..."
  NotInDirectory = 9,    // "This file is not in current directory!"
  CopyingTone = 10,      // "Copying tone!!!"
  MemoryFull = 11,       // "W30 Sample Memory is full!!!"
  FormatWarning = 12,    // "This function will write W30 blank disk ..."
  NotAWaveFile = 13,     // "File is not a Microsoft Wavefile!"
  FileTooBig = 14,       // "File is too big to fit in RAM!!!"
  ToneNotFree = 15,      // "Tone is not free!!!"
  WritingSounds = 16,    // "Converting and writing sound(s)!"
  WriteProtected = 17,   // "Write protected disk!!! ..."
  SaveChanges = 18,      // "Want you save changes? (ENTER-Y/ESC-N)"
  MovingToneData = 19,   // "PLEASE WAIT!!! Moving tone data on the disk!"
  SelectWave = 20,       // "Please select wavefile!!!"
  Formatting = 21,       // "PLEASE WAIT!!! Formatting disk ..."
  TransferringImage = 22,  // "Reading or writing Roland disk image."
  BadTrackZero = 23,     // "Invalid track 0 - cant read header!!!"
  SelectBank = 24,       // "Select W30 memory bank."
  TargetNotFree = 25,    // "Target tone is not free!!!"
  CopyAllOrPart = 26,    // "Want you copy all tone with subtones ..."
  SelectDevice = 27,     // "Please select which device you want read! ..."
  ConfirmDelete = 28,    // "Are you sure to delete tone?"
  WritingToneFile = 29,  // "Writing tone to *.ton file..."
  MidiTooLong = 30,      // "MIDI file is too long! ..."
};

class Ui {
 public:
  explicit Ui(Console& console) : console_(console), video(console.screen()) {}

  uint8_t readKey() { return console_.readKey(); }
  void flushKeys() { console_.flushKeys(); }
  void present() { console_.present(); }
  Console& console() { return console_; }

  // The status line: shows MessageTable entry index on the title row (24)
  // when rowSelector, as a signed byte, is above 0, else on row 23.
  void showMessage(int index, int8_t rowSelector = 0);
  void showMessage(Message message, int8_t rowSelector = 0) {
    showMessage(static_cast<int>(message), rowSelector);
  }
  // A message in a colour, which TextAttribute keeps after it.
  void say(Message message, Colour colour = Colour::Bright, int8_t rowSelector = 0) {
    video.setColour(colour);
    showMessage(message, rowSelector);
  }
  void say(int index, Colour colour = Colour::Bright) {
    video.setColour(colour);
    showMessage(index);
  }
  // A text of our own on row 23 (a file name, a system error), in TextAttribute.
  void showStatusText(std::string_view text);
  // The same in a colour, which TextAttribute keeps after it.
  void say(std::string_view cp437, Colour colour = Colour::Bright) {
    video.setColour(colour);
    showStatusText(cp437);
  }
  // A text of our own shortened with a mark to the status line's cells,
  // in the colour of a message or of an error; TextAttribute rests at Plain
  // after it.
  void showStatus(std::string_view cp437, Colour colour = Colour::Bright);
  // The cells a text on the status line has: the terminal's width but the
  // first column.
  int statusCells() const;

  // Whether the status line shows what a command said while it worked (a
  // progress report, a question) rather than what it came to: such a line
  // gives way to the key hint when the command ends.
  bool statusTransient() const { return statusTransient_; }
  void setStatusTransient(bool transient) { statusTransient_ = transient; }
  // Whether anything was written on the status line since the last call
  // of forgetStatusWritten.
  bool statusWritten() const { return statusWritten_; }
  void forgetStatusWritten() { statusWritten_ = false; }
  // Low byte: the message shown last; high byte: the one before it.
  uint16_t messageHistory = 0;

 private:
  // Row 23 across the terminal's width: blanks, then the text from column 1,
  // in TextAttribute.
  void writeStatusLine(std::string_view text);

  Console& console_;
  bool statusTransient_ = false;
  bool statusWritten_ = false;

 public:
  Video video;
};

// The status-line texts by number, code page 437.
std::string_view messageText(int index);
inline std::string_view messageText(Message message) {
  return messageText(static_cast<int>(message));
}
constexpr int kMessageCount = 31;
static_assert(static_cast<int>(Message::MidiTooLong) + 1 == kMessageCount);

}  // namespace tonarc
