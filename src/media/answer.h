#pragma once
// The one vocabulary for the answer to a two-button question, wherever it
// is asked: the sector layer's Retry|Ignore, a dialog's two buttons.

#include <cstdint>

namespace tonarc {

enum class Answer : uint8_t {
  Left,    // the left button (Retry, where there is one)
  Right,   // the right button
  Escape,  // Esc: neither
};

}  // namespace tonarc
