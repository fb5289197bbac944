#pragma once
// Sound for the screen: a tone, a patch or a file heard in the background
// while the screen and the keys go on; the next key stops it.

#include <memory>
#include <optional>
#include <string>

#include "audio/sound_stream.h"
#include "volume/catalogue_records.h"
#include "volume/tone_record.h"

namespace tonarc {

class Volume;

class Audition {
 public:
  virtual ~Audition() = default;
  // Plays the stream from now on, stopping what played before; why not, in
  // one line (UTF-8), and then nothing plays.
  virtual std::optional<std::string> play(std::unique_ptr<SoundStream> stream) = 0;
  // Silences it at once; true when something was still heard.
  virtual bool stop() = 0;
};

// The sound card's default device. Its player is made, and the sound
// library loaded, when something first plays.
std::unique_ptr<Audition> soundCardAudition();

// The key Space plays a patch at; a tone sounds at its original key.
constexpr int kPatchAuditionKey = 60;  // C4

// The tone of a slot at its original key, over the samples of its area;
// nullptr for a free slot.
std::unique_ptr<SoundStream> toneAudition(Volume& volume, int slot);
// A patch at a key: the tones its layers sound there; nullptr when it
// sounds none.
std::unique_ptr<SoundStream> patchAudition(Volume& volume, const PatchRecord& patch, int key);

}  // namespace tonarc
