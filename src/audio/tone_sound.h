#pragma once
// A tone sounded as the instrument sounds it at a key: its samples read at
// the pitch the key asks of its original key and fine tune, at its level,
// through its loop, for as long as the note is held; and a patch's key,
// sounding the tones its layers name there as its key mode mixes them.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/sound_stream.h"
#include "volume/catalogue_records.h"
#include "volume/sector_io.h"
#include "volume/tone_record.h"

namespace tonarc {

class Volume;

enum class LoopMode : uint8_t { Forward = 0, Alternate = 1, OneShot = 2, Reverse = 3 };

// The cents one step of a tone's fine tune moves it: 64 steps to the
// semitone, so the field's range reaches a semitone either way.
constexpr double kFineTuneCents = 100.0 / 64.0;
// Sound beyond the sample once that a looping tone gets when no length is
// asked for.
constexpr double kDefaultLoopSeconds = 2.0;
// The fade that ends a note cut off while it still sounds, so that the cut
// makes no click.
constexpr double kReleaseSeconds = 0.005;

// What of a tone's record its sound depends on.
struct ToneSound {
  uint32_t rate = 30000;
  // Sample addresses in the tone's area: the first sample, the slot after
  // the last, and the loop point.
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t loop = 0;
  // A mode above 3 plays as a one shot.
  LoopMode loopMode = LoopMode::OneShot;
  int origTone = 72;
  int fineTune = 0;  // steps of kFineTuneCents
  int outLevel = 127;
  bool pitchFollow = true;  // off: every key sounds the original pitch

  bool loops() const { return loopMode == LoopMode::Forward || loopMode == LoopMode::Alternate; }
};
ToneSound toneSoundOf(const ToneRecord& record);

// Every sample of a tone's units (the area of its main tone, for a subtone),
// address 0 first, as 16-bit PCM. A block that cannot be read is silence;
// the read stops at a question given up.
struct ToneSamples {
  std::vector<int16_t> samples;
  SectorOutcome outcome;  // the first transfer that did not end Done
};
ToneSamples readToneSamples(Volume& volume, const ToneRecord& record);

struct Note {
  int key = 60;
  int velocity = 127;              // 1-127; scales the level
  std::optional<double> seconds;   // how long the key is held; by default the sample
                                   // once, and kDefaultLoopSeconds more for a loop
};

// The step through a tone's samples for one frame at `outputRate` when
// `key` is played.
double pitchStep(const ToneSound& sound, int key, uint32_t outputRate);

// One tone in a note: its samples, shared with whoever holds them (the
// editor plays the samples it shows), and its share of the level.
struct Voice {
  std::shared_ptr<const std::vector<int16_t>> samples;
  ToneSound sound;
  double gain = 1.0;
};

// A note of one or more tones, mixed, as one mono stream at the rate of the
// fastest tone. It lasts Note::seconds, or by default as long as its
// longest voice lasts by default.
class NoteStream final : public SoundStream {
 public:
  NoteStream(std::vector<Voice> voices, const Note& note);
  uint32_t rate() const override { return rate_; }
  int channels() const override { return 1; }
  size_t read(std::span<int16_t> to) override;
  std::optional<uint64_t> length() const override { return frames_; }

 private:
  struct Playing {
    Voice voice;
    double step = 1.0;
    double gain = 1.0;
    uint32_t start = 0;  // the addresses, kept within the samples there are
    uint32_t end = 0;
    uint32_t loop = 0;
    double pos = 0.0;
    bool bouncing = false;  // an alternating loop, past its first pass
    double phase = 0.0;     // then: where in the loop's way there and back
    bool ended = false;
    uint64_t onceFrames = 0;
  };
  static double sampleAt(const Playing& p);
  static void advance(Playing& p);

  std::vector<Playing> playing_;
  uint32_t rate_ = 30000;
  uint64_t frames_ = 0;
  uint64_t done_ = 0;
  uint64_t releaseFrom_ = 0;  // frames_ when the note ends by itself
};

// A tone's note: the tone of `record` over the samples of its area.
std::unique_ptr<SoundStream> toneNote(std::shared_ptr<const std::vector<int16_t>> samples,
                                      const ToneRecord& record, const Note& note);

// The tones a patch sounds at a key and the share of each.
struct PatchPart {
  int slot = 0;  // 0-31
  double gain = 1.0;
};
std::vector<PatchPart> patchParts(const PatchRecord& patch, int key, int velocity);

}  // namespace tonarc
