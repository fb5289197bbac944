#pragma once
// WAVE files built byte by byte for tests, and the sample values a W-30 disk
// holds, read from its bytes as the packed format lays them out.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tonarc::testing {

inline void put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
inline void putTag(std::vector<uint8_t>& v, std::string_view four) { v.insert(v.end(), four.begin(), four.end()); }
inline uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t{v[at]} | (uint32_t{v[at + 1]} << 8) | (uint32_t{v[at + 2]} << 16) |
         (uint32_t{v[at + 3]} << 24);
}
inline uint16_t get16(const std::vector<uint8_t>& v, size_t at) {
  return static_cast<uint16_t>(v[at] | (v[at + 1] << 8));
}

// A chunk: tag, size, body, a pad byte for an odd body.
inline void putChunk(std::vector<uint8_t>& v, std::string_view tag, const std::vector<uint8_t>& body) {
  putTag(v, tag);
  put32(v, static_cast<uint32_t>(body.size()));
  v.insert(v.end(), body.begin(), body.end());
  if (body.size() % 2) v.push_back(0);
}

inline std::vector<uint8_t> fmtBody(uint16_t code, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> b;
  uint16_t align = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  put16(b, code);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * align);
  put16(b, align);
  put16(b, bits);
  return b;
}

inline std::vector<uint8_t> smplBody(uint32_t loopStart, uint32_t loopEnd, uint32_t loops = 1) {
  std::vector<uint8_t> b;
  for (uint32_t v : {0u, 0u, 45351u, 60u, 0u, 0u, 0u, loops, 0u}) put32(b, v);
  for (uint32_t i = 0; i < loops; ++i) {
    for (uint32_t v : {255u, 0u, loopStart, loopEnd, 0u, 0u}) put32(b, v);
  }
  return b;
}

// A whole RIFF WAVE file from chunks already laid out.
inline std::vector<uint8_t> riffWave(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> v;
  putTag(v, "RIFF");
  put32(v, static_cast<uint32_t>(4 + chunks.size()));
  putTag(v, "WAVE");
  v.insert(v.end(), chunks.begin(), chunks.end());
  return v;
}

// The 44-byte layout: 16-bit mono PCM, and a sampler loop after the data.
inline std::vector<uint8_t> wave16(const std::vector<int16_t>& samples, uint32_t rate = 30000,
                                   int loopStart = -1, uint32_t loopEnd = 0) {
  std::vector<uint8_t> chunks;
  putChunk(chunks, "fmt ", fmtBody(1, 1, rate, 16));
  std::vector<uint8_t> data;
  for (int16_t s : samples) put16(data, static_cast<uint16_t>(s));
  putChunk(chunks, "data", data);
  if (loopStart >= 0) putChunk(chunks, "smpl", smplBody(static_cast<uint32_t>(loopStart), loopEnd));
  return riffWave(chunks);
}

inline std::vector<uint8_t> wave8(const std::vector<uint8_t>& samples, uint32_t rate = 30000) {
  std::vector<uint8_t> chunks;
  putChunk(chunks, "fmt ", fmtBody(1, 1, rate, 8));
  putChunk(chunks, "data", samples);
  return riffWave(chunks);
}

// Sample address a of an area at firstUnit of bank, as the disk bytes hold it.
inline uint16_t diskSample(const std::vector<uint8_t>& disk, int bank, int firstUnit, uint32_t a) {
  size_t sector = 144 + 648 * bank + 36 * (firstUnit + a / 12288) + 9 * ((a % 12288) / 3072);
  size_t i = a % 3072;
  const uint8_t* pair = disk.data() + sector * 512 + 3 * (i / 2);
  if (i % 2 == 0) return static_cast<uint16_t>((pair[0] << 8) | (pair[1] & 0xF0));
  return static_cast<uint16_t>((pair[2] << 8) | ((pair[1] & 0x0F) << 4));
}

}  // namespace tonarc::testing
