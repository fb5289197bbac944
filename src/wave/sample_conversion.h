#pragma once
// The W-30's 12-bit sample words and the PC's 16-bit PCM: packing two words
// into three bytes, unpacking them again, widening 8-bit PCM, and finding a
// sample address on the disk. Nothing is rounded, dithered or resampled.

#include <cstddef>
#include <cstdint>
#include <span>

#include "volume/disk_layout.h"

namespace tonarc {

// One SampleBlock in PCM form: 3072 signed 16-bit little-endian samples.
constexpr int kPcmBlockBytes = kSamplesPerBlock * 2;  // 6144
constexpr uint32_t kPcmUnitBytes = kSamplesPerUnit * 2;  // 24576

using PcmBlock = std::span<uint8_t, kPcmBlockBytes>;
using ConstPcmBlock = std::span<const uint8_t, kPcmBlockBytes>;
using PackedBlock = std::span<uint8_t, kBlockBytes>;
using ConstPackedBlock = std::span<const uint8_t, kBlockBytes>;

// PCM samples 2p and 2p + 1 become packed pair p; the low 4 bits are dropped.
void packBlock(ConstPcmBlock pcm, PackedBlock packed);
// Packed pair p gives PCM samples 2p and 2p + 1, each with 4 zero bits below.
void unpackBlock(ConstPackedBlock packed, PcmBlock pcm);

// n bytes of unsigned 8-bit PCM in buffer[0, n) become n 16-bit samples in
// buffer[0, 2n), worked backwards so no byte is overwritten before it is read.
// 0 becomes silence, as 128 does. buffer holds at least 2n bytes.
void widen8Bit(std::span<uint8_t> buffer, size_t n);

struct SampleLocation {
  int sector;  // the first logical sector of the SampleBlock
  int index;   // 0-3071 within it
};

// Where sample address s of a tone whose area begins at unit firstUnit of
// bank (0 = A, 1 = B) lies on the disk.
SampleLocation locateSample(int bank, int firstUnit, uint32_t s);

// A PCM sample of a block in PCM form.
inline int16_t pcmSample(std::span<const uint8_t> pcm, size_t i) {
  return static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
}
inline void setPcmSample(std::span<uint8_t> pcm, size_t i, int16_t value) {
  auto v = static_cast<uint16_t>(value);
  pcm[2 * i] = static_cast<uint8_t>(v);
  pcm[2 * i + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace tonarc
