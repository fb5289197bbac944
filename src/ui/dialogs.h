#pragma once
// Two-button questions: a small framed window with its question on row 23.

#include <cstdint>
#include <string_view>

#include "platform/answer.h"
#include "ui/ui.h"

namespace tonarc {

enum class Choice : uint8_t {
  RamAorB,          // "RAM A|RAM B"
  CutOrCancelWave,  // "Cut|Cancel", the WAVE that does not fit
  NextOrCreate,     // "Next|Create!"
  ContinueOrQuit,   // "Continue|Quit!"
  CancelOrDelete,   // "Cancel|Delete!"
  CancelOrFormat,   // "Cancel|Format!"
  RolandOrPc,       // "Roland>>PC|PC>>Roland"
  RetryOrIgnore,    // "Retry|Ignore", bad sector
  DiskOrFile,       // "DISK|FILE"
  AllOrTone,        // "All|Tone"
  RetryOrCancelDisk,     // "Retry|Cancel", no disk in the drive
  RetryOrCancelProtect,  // "Retry|Cancel", write-protected disk
  CutOrCancelMidi,  // "Cut|Cancel", the MIDI file that is too long
  MidOrW30,         // "MID>>W30|W30>>MID"
};
constexpr int kChoiceCount = 14;

struct ChoiceDefinition {
  uint8_t buttonCount;
  uint8_t messageIndex;  // 0xFF: none
  uint8_t normalAttr;
  uint8_t highlightAttr;
  uint16_t position;     // row high, column low
  std::string_view labels;
};

const ChoiceDefinition& choiceDefinition(Choice choice);

// 1 for the left button, 2 for the right, kCancelled for Esc.
uint16_t runChoiceDialog(Ui& ui, Choice choice);
uint16_t runChoiceDialog(Ui& ui, const ChoiceDefinition& definition);

// The same question, its answer in the words every question shares.
Answer ask(Ui& ui, Choice choice);

}  // namespace tonarc
