#include "wave/wave_writer.h"

#include <cstring>
#include <string_view>

namespace tonarc {

namespace {

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void tag(uint8_t* p, std::string_view four) { std::memcpy(p, four.data(), 4); }

constexpr std::string_view kComment = "Converted with TONARC V3.5";  // and a NUL: 27 bytes

}  // namespace

std::array<uint8_t, kWaveHeaderBytes> waveHeader(uint32_t dataBytes, uint32_t sampleRate,
                                                 uint32_t trailerBytes) {
  std::array<uint8_t, kWaveHeaderBytes> h{};
  uint8_t* p = h.data();
  tag(p, "RIFF");
  put32(p + 4, dataBytes + 36 + trailerBytes);
  tag(p + 8, "WAVE");
  tag(p + 12, "fmt ");
  put32(p + 16, 16);
  put16(p + 20, 1);  // PCM
  put16(p + 22, 1);  // mono
  put32(p + 24, sampleRate);
  put32(p + 28, sampleRate * 2);
  put16(p + 32, 2);
  put16(p + 34, 16);
  tag(p + 36, "data");
  put32(p + 40, dataBytes);
  return h;
}

std::array<uint8_t, kWaveTrailerBytes> waveTrailer(uint32_t loopStart, uint32_t loopEnd) {
  std::array<uint8_t, kWaveTrailerBytes> t{};
  uint8_t* p = t.data();
  tag(p, "smpl");
  put32(p + 4, 60);
  put32(p + 16, 45351);  // sample period, the same for both rates
  put32(p + 20, 60);     // MIDI unity note
  put32(p + 36, 1);      // one loop
  put32(p + 44, 255);    // its cue point
  put32(p + 52, loopStart);
  put32(p + 56, loopEnd);
  tag(p + 68, "LIST");
  put32(p + 72, 39);
  tag(p + 76, "INFO");
  tag(p + 80, "ICMT");
  put32(p + 84, 27);
  std::memcpy(p + 88, kComment.data(), kComment.size());
  return t;
}

}  // namespace tonarc
