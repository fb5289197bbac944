#pragma once
// SoundFont 2.01 files, written by hand: the RIFF "sfbk" form with its INFO
// list, the samples (sdta/smpl) and the hydra (pdta: phdr, pbag, pmod, pgen,
// inst, ibag, imod, igen, shdr), every record a size-checked struct of
// little-endian fields.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/endian.h"

namespace tonarc {

// The records of the hydra (the pdta lists), each a size-checked little-endian struct.
struct SfPresetHeader {
  std::array<char, 20> name;  // NUL-terminated
  endian::Le16 preset;        // MIDI program
  endian::Le16 bank;
  endian::Le16 bagIndex;  // its first zone in pbag
  endian::Le32 library;
  endian::Le32 genre;
  endian::Le32 morphology;
};
struct SfBag {
  endian::Le16 generatorIndex;
  endian::Le16 modulatorIndex;
};
struct SfModulator {
  endian::Le16 source;
  endian::Le16 destination;
  endian::Le16 amount;  // signed
  endian::Le16 amountSource;
  endian::Le16 transform;
};
struct SfGenerator {
  endian::Le16 operation;
  endian::Le16 amount;  // signed, or a range: low byte, high byte
};
struct SfInstrumentHeader {
  std::array<char, 20> name;
  endian::Le16 bagIndex;
};
struct SfSampleHeader {
  std::array<char, 20> name;
  endian::Le32 start;  // in sample points from the start of smpl
  endian::Le32 end;    // the first point after the sample
  endian::Le32 startLoop;
  endian::Le32 endLoop;  // the first point after the loop
  endian::Le32 sampleRate;
  uint8_t originalPitch;    // MIDI key
  uint8_t pitchCorrection;  // signed cents
  endian::Le16 sampleLink;
  endian::Le16 sampleType;  // 1 mono
};
struct RiffChunkHeader {
  std::array<char, 4> id;
  endian::Le32 size;
};
static_assert(sizeof(SfPresetHeader) == 38 && sizeof(SfBag) == 4 && sizeof(SfModulator) == 10 &&
              sizeof(SfGenerator) == 4 && sizeof(SfInstrumentHeader) == 22 &&
              sizeof(SfSampleHeader) == 46 && sizeof(RiffChunkHeader) == 8);

// The generators this program writes.
namespace sfgen {
constexpr uint16_t kInitialFilterFc = 8;  // absolute cents
constexpr uint16_t kInitialFilterQ = 9;   // centibels
constexpr uint16_t kAttackVolEnv = 34;    // timecents
constexpr uint16_t kDecayVolEnv = 36;
constexpr uint16_t kSustainVolEnv = 37;  // centibels of attenuation
constexpr uint16_t kReleaseVolEnv = 38;
constexpr uint16_t kInstrument = 41;
constexpr uint16_t kKeyRange = 43;
constexpr uint16_t kVelRange = 44;
constexpr uint16_t kInitialAttenuation = 48;  // centibels
constexpr uint16_t kCoarseTune = 51;          // semitones
constexpr uint16_t kFineTune = 52;            // cents
constexpr uint16_t kSampleId = 53;
constexpr uint16_t kSampleModes = 54;  // 0 no loop, 1 loop
constexpr uint16_t kScaleTuning = 56;  // cents a key: 0 plays every key at the root's pitch
constexpr uint16_t kOverridingRootKey = 58;
}  // namespace sfgen

// Modulator sources: the note-on velocity, rising or falling, linear.
namespace sfmod {
constexpr uint16_t kVelocityRising = 0x0002;
constexpr uint16_t kVelocityFalling = 0x0102;
}  // namespace sfmod

struct SoundFontGenerator {
  uint16_t operation = 0;
  int16_t amount = 0;
  static SoundFontGenerator range(uint16_t operation, int low, int high);
};

struct SoundFontModulator {
  uint16_t source = 0;
  uint16_t destination = 0;
  int16_t amount = 0;
};

// A zone. The writer puts keyRange first and velRange next, the order
// SoundFont readers require, and the instrument or sample last.
struct SoundFontZone {
  std::vector<SoundFontGenerator> generators;
  std::vector<SoundFontModulator> modulators;
  std::optional<int> link;  // the instrument (preset zone) or sample (instrument zone)
};

struct SoundFontInstrument {
  std::string name;
  std::vector<SoundFontZone> zones;
};

struct SoundFontPreset {
  std::string name;
  uint16_t program = 0;
  uint16_t bank = 0;
  std::vector<SoundFontZone> zones;
};

struct SoundFontSample {
  std::string name;
  std::vector<int16_t> points;
  uint32_t sampleRate = 30000;
  uint8_t rootKey = 60;
  int8_t correction = 0;
  uint32_t loopStart = 0;  // in points of the sample; both 0 for none
  uint32_t loopEnd = 0;    // the first point after the loop
};

struct SoundFont {
  std::string name;  // INAM
  std::vector<SoundFontPreset> presets;
  std::vector<SoundFontInstrument> instruments;
  std::vector<SoundFontSample> samples;
};

// The file. Each sample is followed by 46 zero points, as the format asks.
std::vector<uint8_t> soundFontBytes(const SoundFont& font);

constexpr int kSoundFontPadPoints = 46;

}  // namespace tonarc
