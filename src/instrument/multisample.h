#pragma once
// A multisample from the PC: sound files that each carry a root key (in
// their instrument data or their names), or one SFZ file whose regions give
// the roots, the key ranges, the loops and up to two velocity layers. What
// it holds becomes tones and one patch (patch_in.h).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "instrument/zones.h"
#include "volume/catalogue_records.h"
#include "wave/sound_file.h"

namespace tonarc {

// One tone to be made.
struct MultisampleTone {
  std::filesystem::path path;
  SoundInfo info;  // its loop is the tone's: the file's, or what the SFZ gives
  int rootKey = 60;
  std::string name;  // code page 437, up to 8 characters
  bool reverse = false;
  double tuneCents = 0;
  double volumeDb = 0;
  bool pitchFollow = true;
};

struct Multisample {
  std::vector<MultisampleTone> tones;
  // The keys of each layer: Zone::tone indexes `tones`. Keys outside every
  // zone of a layer take the nearest zone's tone.
  std::vector<Zone> zones;
  PatchKeyMode mode = PatchKeyMode::Normal;
  uint8_t threshold = 64;          // V-Sw: layer 2 from this velocity
  std::string name;                // for the patch: the files' common name, or the SFZ's
  std::vector<std::string> notes;  // what was passed over, in words
};

// Why a multisample cannot be read: "FILE: ..." or "FILE: line 12: ...".
struct MultisampleProblem {
  std::string message;
};

// The root key a sound file's instrument data gives: a WAVE file's sampler
// chunk's unity note, an AIFF file's base note; none without one.
std::optional<int> rootKeyOfSoundFile(const std::filesystem::path& path);

// `files` are sound files, or one file ending in .sfz.
std::variant<Multisample, MultisampleProblem> readMultisample(
    const std::vector<std::filesystem::path>& files);

// The same for an SFZ file's text, its samples named relative to `folder`.
std::variant<Multisample, MultisampleProblem> multisampleFromSfz(
    std::string_view text, const std::filesystem::path& folder, const std::string& sfzName);

}  // namespace tonarc
