#pragma once
// The WAVE files this system writes: 16-bit mono PCM behind a 44-byte header,
// and for an exported tone a sampler chunk with its loop and a comment chunk.

#include <array>
#include <cstdint>

namespace tonarc {

constexpr int kWaveHeaderBytes = 44;
constexpr int kWaveTrailerBytes = 115;  // "smpl" and "LIST"/"INFO"/"ICMT"

// 30000 Hz for rateCode 0; 15000 Hz for 1, and for any other code.
constexpr uint32_t sampleRateOf(uint8_t rateCode) { return rateCode == 0 ? 30000 : 15000; }

// "RIFF" ... "data" for dataBytes of samples, with trailerBytes more after
// them counted in the RIFF size.
std::array<uint8_t, kWaveHeaderBytes> waveHeader(uint32_t dataBytes, uint32_t sampleRate,
                                                 uint32_t trailerBytes);

// The sampler chunk (one forward loop, in samples from the first one written)
// and the comment chunk.
std::array<uint8_t, kWaveTrailerBytes> waveTrailer(uint32_t loopStart, uint32_t loopEnd);

}  // namespace tonarc
