#pragma once
// Disks whose tones hold samples made for the test, and the made signals
// themselves: what the sound and picture tests play and draw.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/disk_builder.h"
#include "volume/tone_record.h"

namespace tonarc::testing {

// A 16-bit sample as the disk keeps it: its low 4 bits dropped.
inline int16_t twelveBit(int value) {
  const int clipped = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
  return static_cast<int16_t>(clipped & ~0xF);
}

struct MadeTone {
  int slot = 0;
  std::string name = "TONE";
  int bank = 0;
  int firstUnit = 0;
  int units = 1;
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t loop = 0;
  uint8_t loopMode = 0;  // forward
  uint8_t origTone = 60;
  uint8_t outLevel = 127;
  int8_t fineTune = 0;
  uint8_t rateCode = 0;
  std::vector<int16_t> samples;  // from address 0 of the area, as twelveBit keeps them
};

inline DiskBuilder& addMadeTone(DiskBuilder& disk, const MadeTone& t) {
  disk.tone(t.slot, t.name, t.bank, t.firstUnit, t.units, -1, t.rateCode);
  disk.addresses(t.slot, t.start, t.end, t.loop);
  disk.blockByte(t.slot, tone::kLoopMode, t.loopMode);
  disk.blockByte(t.slot, tone::kOrigTone, t.origTone);
  disk.blockByte(t.slot, tone::kOutLevel, t.outLevel);
  disk.blockByte(t.slot, tone::kFineTune, static_cast<uint8_t>(t.fineTune));
  const int first = t.firstUnit * 12288;
  for (size_t i = 0; i < t.samples.size(); ++i) {
    putSampleWord(disk.bytes(), t.bank, first + static_cast<int>(i),
                  static_cast<uint16_t>((static_cast<uint16_t>(t.samples[i]) >> 4) & 0x0FFF));
  }
  return disk;
}

constexpr double kPi = 3.14159265358979323846;

// n samples of a sine of `period` samples and amplitude `amplitude`.
inline std::vector<int16_t> sineSamples(size_t n, double period, double amplitude = 16000,
                                        double phase = 0.0) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) {
    s[i] = twelveBit(static_cast<int>(std::lround(amplitude * std::sin(2 * kPi * i / period + phase))));
  }
  return s;
}

// One period of a sine repeated: the same samples a period apart, exactly,
// so that a loop of whole periods is seamless.
inline std::vector<int16_t> periodicSine(size_t n, uint32_t period, double amplitude = 16000,
                                         double phase = 0.0) {
  const auto one = sineSamples(period, period, amplitude, phase);
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = one[i % period];
  return s;
}

// n samples that never repeat within a few thousand: a loop of them shows
// where it starts again.
inline std::vector<int16_t> noiseSamples(size_t n, uint32_t seed = 7, int amplitude = 20000) {
  std::vector<int16_t> s(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s[i] = twelveBit(static_cast<int>(x % (2u * amplitude)) - amplitude);
  }
  return s;
}

// Rising zero crossings per second of a mono signal: its frequency.
inline double risingCrossingsPerSecond(const std::vector<int16_t>& s, size_t from, size_t to,
                                       uint32_t rate) {
  int crossings = 0;
  size_t first = 0, last = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

}  // namespace tonarc::testing
