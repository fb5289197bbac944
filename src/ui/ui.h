#pragma once
// The text-mode user interface: one object holding the screen primitives, the
// status line state and the keyboard, handed to every dialog and field.

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "ui/video.h"

namespace tonarc {

// Result of a dialog, the file chooser or a number entry cancelled with Esc.
constexpr uint16_t kCancelled = 0xFFFF;

namespace keys {
constexpr uint8_t kEnter = 0x0D, kTab = 0x09, kEsc = 0x1B, kBackspace = 0x08;
}  // namespace keys

class Ui {
 public:
  explicit Ui(Console& console) : console_(console), video(console.screen()) {}

  uint8_t readKey() { return console_.readKey(); }
  void flushKeys() { console_.flushKeys(); }
  void present() { console_.present(); }
  Console& console() { return console_; }

  // The status line: shows MessageTable entry index on row 24 when
  // rowSelector, as a signed byte, is above 0, else on row 23.
  void showMessage(int index, int8_t rowSelector = 0);
  // A text of our own on row 23 (a file name, a system error), in TextAttribute.
  void showStatusText(std::string_view text);
  // Low byte: the message shown last; high byte: the one before it.
  uint16_t messageHistory = 0;

 private:
  Console& console_;

 public:
  Video video;
};

// The status-line texts by number, code page 437.
std::string_view messageText(int index);
constexpr int kMessageCount = 31;

}  // namespace tonarc
