#pragma once
// What a tone record says of how its samples sound, for a software sampler:
// the key it sounds at, its tuning and level, pitch follow, the loop, and
// the envelope and filter bytes that public notes on the S-550 family
// document. Their numbers are the instrument's own steps; what they become
// in seconds, hertz and decibels here is an approximation of its hardware.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "volume/tone_record.h"

namespace tonarc {

// One point of an eight-point envelope: the level it goes to and how fast.
struct EnvelopePoint {
  uint8_t level;  // 0-127
  uint8_t rate;   // 1-127, 127 fastest
};
static_assert(sizeof(EnvelopePoint) == 2);

// The tone record with the bytes tone_record.h keeps unnamed named as the
// notes name them. The same 128 bytes, seen through another struct.
struct ToneVoiceRecord {
  ToneDirectoryEntry entry;                  // 0-15
  endian::Be24 start;                        // 16-18
  endian::Be24 end;                          // 19-21
  endian::Be24 loop;                         // 22-24
  uint8_t loopMode;                          // 25
  uint8_t tvaLfoDepth;                       // 26
  uint8_t reservedAt27;                      // 27
  uint8_t lfoRate;                           // 28
  uint8_t lfoSync;                           // 29
  uint8_t lfoDelay;                          // 30
  uint8_t reservedAt31;                      // 31
  uint8_t lfoMode;                           // 32
  uint8_t pitchLfoDepth;                     // 33
  uint8_t lfoPolarity;                       // 34
  uint8_t lfoOffset;                         // 35
  uint8_t transpose;                         // 36
  uint8_t fineTune;                          // 37: signed
  uint8_t tvfCutoff;                         // 38
  uint8_t tvfResonance;                      // 39
  uint8_t tvfKeyFollow;                      // 40
  uint8_t reservedAt41;                      // 41
  uint8_t tvfLfoDepth;                       // 42
  uint8_t tvfEgDepth;                        // 43
  uint8_t tvfEgPolarity;                     // 44
  uint8_t tvfLevelCurve;                     // 45
  uint8_t tvfKeyRateFollow;                  // 46
  uint8_t tvfVelocityRateFollow;             // 47
  uint8_t reservedAt48;                      // 48
  uint8_t tvfSwitch;                         // 49: 0 off, 1 on
  uint8_t benderSwitch;                      // 50
  uint8_t tvaSustainPoint;                   // 51: 0-7
  uint8_t tvaEndPoint;                       // 52: 1-7
  std::array<EnvelopePoint, 8> tvaEnvelope;  // 53-68
  uint8_t reservedAt69;                      // 69
  uint8_t tvaKeyRate;                        // 70
  uint8_t level;                             // 71
  uint8_t envelopeVelocityRate;              // 72
  std::array<uint8_t, 15> recordingAt73;     // 73-87: the sampling settings
  uint8_t loopTune;                          // 88: signed
  uint8_t tvaLevelCurve;                     // 89
  std::array<uint8_t, 12> reservedAt90;      // 90-101
  endian::Be24 loopLength;                   // 102-104
  uint8_t pitchFollow;                       // 105
  uint8_t envelopeZoom;                      // 106
  uint8_t tvfSustainPoint;                   // 107
  uint8_t tvfEndPoint;                       // 108
  std::array<EnvelopePoint, 8> tvfEnvelope;  // 109-124
  uint8_t aftertouchSwitch;                  // 125
  std::array<uint8_t, 2> reservedAt126;      // 126-127
};
static_assert(sizeof(ToneVoiceRecord) == sizeof(ToneRecord));
static_assert(offsetof(ToneVoiceRecord, loopMode) == offsetof(ToneRecord, loopMode) &&
              offsetof(ToneVoiceRecord, lfoRate) == offsetof(ToneRecord, lfoRate) &&
              offsetof(ToneVoiceRecord, pitchLfoDepth) == offsetof(ToneRecord, pitchLfo) &&
              offsetof(ToneVoiceRecord, fineTune) == offsetof(ToneRecord, fineTune) &&
              offsetof(ToneVoiceRecord, tvfCutoff) == 38 &&
              offsetof(ToneVoiceRecord, tvfSwitch) == 49 &&
              offsetof(ToneVoiceRecord, tvaSustainPoint) == 51 &&
              offsetof(ToneVoiceRecord, tvaEnvelope) == 53 &&
              offsetof(ToneVoiceRecord, level) == offsetof(ToneRecord, outLevel) &&
              offsetof(ToneVoiceRecord, loopTune) == offsetof(ToneRecord, loopTune) &&
              offsetof(ToneVoiceRecord, pitchFollow) == offsetof(ToneRecord, pitchFollow) &&
              offsetof(ToneVoiceRecord, tvfEnvelope) == 109 &&
              offsetof(ToneVoiceRecord, aftertouchSwitch) == 125);

inline const ToneVoiceRecord& voiceRecordOf(const ToneRecord& record) {
  return endian::recordAt<ToneVoiceRecord>(endian::bytesOf(record));
}

enum class ToneLoop : uint8_t { Forward, Alternate, OneShot, Reverse };

// An amplitude envelope as samplers take it.
struct AmpEnvelope {
  double attackSeconds = 0;
  double decaySeconds = 0;
  double sustain = 1;  // of full level, 0-1
  double releaseSeconds = 0;
};

// A low-pass filter.
struct ToneFilter {
  double cutoffHz = 0;
  double resonanceDb = 0;
};

struct ToneVoice {
  int rootKey = 72;      // origTone
  double tuneCents = 0;  // fineTune
  double volumeDb = 0;   // level, 0 dB at 127
  bool pitchFollow = true;
  ToneLoop loop = ToneLoop::OneShot;
  std::optional<AmpEnvelope> envelope;  // none where the bytes make no envelope
  std::optional<ToneFilter> filter;     // none where the filter is off or open
};

// The voice of a tone record. The fine tune's 64 steps are taken as half a
// semitone; an envelope rate as 20 s (rate 1) down to 1 ms (127) for a full
// sweep; the cutoff as 20 Hz (0) to 20 kHz (127), resonance as up to 24 dB.
ToneVoice voiceOf(const ToneRecord& record);

// The level 0-127 in decibels: 0 at 127, -144 at 0.
double levelDb(int level);

}  // namespace tonarc
