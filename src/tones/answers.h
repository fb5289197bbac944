#pragma once
// The answers the tone operations take from whoever runs them: the screen's
// dialogs, the command line's flags, a test's script. Each question has its
// own small set, so that no answer can be mistaken for another's.

#include <cstdint>
#include <optional>

#include "volume/catalogue.h"

namespace tonarc {

// Which bank takes new samples.
enum class BankChoice : uint8_t { A, B, Cancel };

// "All|Tone": a main tone's whole sample area with its subtones, or only the
// range from its start to its end.
enum class ExtentChoice : uint8_t { All, ThisTone, Cancel };

// What to do with something that does not fit in the room left.
enum class CutChoice : uint8_t { Cut, Cancel };

// How a sound file whose rate is no tone's (30 or 15 kHz) becomes a tone:
// resampled to one of the two, or its samples kept as they are (the tone
// then plays at another pitch).
enum class RateChoice : uint8_t { To30k, To15k, Keep, Cancel };

// Which samples a file of more than one channel gives its tone.
enum class ChannelChoice : uint8_t { First, Mix, Cancel };

// A PC file of the name about to be written already exists: write over it,
// write under the first numbered name that is free (numberedName), or keep
// it and write nothing (the screen's Cancel).
enum class OverwriteChoice : uint8_t { Replace, Keep, NewName };

// A bank (0 A, 1 B), or none for Cancel.
constexpr std::optional<int> bankOf(BankChoice choice) {
  if (choice == BankChoice::Cancel) return std::nullopt;
  return choice == BankChoice::A ? 0 : 1;
}

// The bank new samples go to: the only one with free units without asking,
// else the one `ask` chooses (none when it cancels). With no room in either
// bank this is bank B, where nothing will fit.
template <typename Ask>
std::optional<int> chooseFreeBank(const MemoryCount& memory, Ask&& ask) {
  if (memory.freeA == 0) return 1;
  if (memory.freeB == 0) return 0;
  return bankOf(ask());
}

}  // namespace tonarc
