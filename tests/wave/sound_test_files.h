#pragma once
// Sound files made in memory by libsndfile for the tests, the sources the
// reader takes them from, and the samples it gives.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wave/pc_file.h"
#include "wave/sound_file.h"
#include "wave/sound_samples.h"

namespace tonarc::testing {

// Bytes the source owns, so that a file outlives the test's copy.
class OwnedBytes : public ByteSource {
 public:
  explicit OwnedBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  size_t readAt(uint64_t offset, std::span<uint8_t> buffer) override {
    return MemorySource(bytes_).readAt(offset, buffer);
  }

 private:
  std::vector<uint8_t> bytes_;
};

inline std::variant<SoundFile, SoundError> openBytes(std::vector<uint8_t> bytes) {
  return SoundFile::open(std::make_unique<OwnedBytes>(std::move(bytes)));
}

// A chunk libsndfile writes into the header as it is given.
struct ExtraChunk {
  std::string id;
  std::vector<uint8_t> body;
};

struct SoundSpec {
  using Loop = std::optional<std::pair<uint32_t, uint32_t>>;
  SoundSpec(int formatTag, int channelCount, int sampleRate, std::vector<int32_t> values,
            Loop sampleLoop = {}, std::vector<ExtraChunk> extraChunks = {})
      : format(formatTag),
        channels(channelCount),
        rate(sampleRate),
        samples(std::move(values)),
        loop(sampleLoop),
        chunks(std::move(extraChunks)) {}
  int format;
  int channels;
  int rate;
  std::vector<int32_t> samples;  // interleaved, full scale at +-2^31
  Loop loop;                     // start, end as libsndfile takes them
  std::vector<ExtraChunk> chunks;
};

// A sound file as libsndfile writes it, in memory.
inline std::vector<uint8_t> writeSound(const SoundSpec& spec) {
  struct Memory {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
  } memory;
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* m) -> sf_count_t {
    return static_cast<sf_count_t>(static_cast<Memory*>(m)->bytes.size());
  };
  io.seek = [](sf_count_t offset, int whence, void* m) -> sf_count_t {
    Memory& mem = *static_cast<Memory*>(m);
    sf_count_t base = whence == SEEK_CUR   ? mem.position
                      : whence == SEEK_END ? static_cast<sf_count_t>(mem.bytes.size())
                                           : 0;
    mem.position = base + offset;
    return mem.position;
  };
  io.read = [](void* to, sf_count_t count, void* m) -> sf_count_t {
    Memory& mem = *static_cast<Memory*>(m);
    sf_count_t left = static_cast<sf_count_t>(mem.bytes.size()) - mem.position;
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, left));
    if (n > 0) std::memcpy(to, mem.bytes.data() + mem.position, static_cast<size_t>(n));
    mem.position += n;
    return n;
  };
  io.write = [](const void* from, sf_count_t count, void* m) -> sf_count_t {
    Memory& mem = *static_cast<Memory*>(m);
    size_t end = static_cast<size_t>(mem.position + count);
    if (mem.bytes.size() < end) mem.bytes.resize(end);
    std::memcpy(mem.bytes.data() + mem.position, from, static_cast<size_t>(count));
    mem.position += count;
    return count;
  };
  io.tell = [](void* m) -> sf_count_t { return static_cast<Memory*>(m)->position; };

  SF_INFO info{};
  info.format = spec.format;
  info.channels = spec.channels;
  info.samplerate = spec.rate;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (!file) {
    ADD_FAILURE() << "libsndfile cannot write this: " << sf_strerror(nullptr);
    return {};
  }
  if (spec.loop) {
    SF_INSTRUMENT instrument{};
    instrument.basenote = 60;
    instrument.key_hi = instrument.velocity_hi = 127;
    instrument.loop_count = 1;
    instrument.loops[0].mode = SF_LOOP_FORWARD;
    instrument.loops[0].start = spec.loop->first;
    instrument.loops[0].end = spec.loop->second;
    EXPECT_EQ(sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
  }
  for (const ExtraChunk& chunk : spec.chunks) {
    SF_CHUNK_INFO c{};
    std::snprintf(c.id, sizeof c.id, "%s", chunk.id.c_str());
    c.id_size = static_cast<unsigned>(chunk.id.size());
    c.datalen = static_cast<unsigned>(chunk.body.size());
    c.data = const_cast<uint8_t*>(chunk.body.data());
    EXPECT_EQ(sf_set_chunk(file, &c), SF_ERR_NO_ERROR) << chunk.id;
  }
  const sf_count_t frames = static_cast<sf_count_t>(spec.samples.size()) / spec.channels;
  // Integers go into float files unscaled, and doubles into integer files
  // scaled by 2^15 - 1: each is given what it stores exactly.
  const int encoding = spec.format & SF_FORMAT_SUBMASK;
  if (encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE) {
    std::vector<double> unit;
    for (int32_t v : spec.samples) unit.push_back(v / 2147483648.0);
    EXPECT_EQ(sf_writef_double(file, unit.data(), frames), frames);
  } else {
    EXPECT_EQ(sf_writef_int(file, spec.samples.data(), frames), frames);
  }
  sf_close(file);
  return memory.bytes;
}

// AIFF's loop: markers 1 and 2 at start and end, and an INST chunk whose
// sustain loop runs forward between them.
inline std::vector<ExtraChunk> aiffLoopChunks(uint32_t start, uint32_t end) {
  std::vector<uint8_t> mark = {0, 2};
  for (uint16_t id : {1, 2}) {
    uint32_t at = id == 1 ? start : end;
    mark.insert(mark.end(),
                {0, static_cast<uint8_t>(id), static_cast<uint8_t>(at >> 24),
                 static_cast<uint8_t>(at >> 16), static_cast<uint8_t>(at >> 8),
                 static_cast<uint8_t>(at), 1, static_cast<uint8_t>(id == 1 ? 'b' : 'e')});
  }
  std::vector<uint8_t> inst = {60, 0, 0, 127, 1, 127, 0, 0,  // notes, velocities, gain
                               0,  1, 0, 1,   0, 2,          // sustain: forward, markers 1-2
                               0,  0, 0, 0,   0, 0};         // release: none
  return {{"MARK", mark}, {"INST", inst}};
}

// A frame's samples as full-scale 32-bit values that every depth from
// `bits` up keeps exactly: a ramp through the whole range, one per channel.
inline std::vector<int32_t> rampSamples(size_t frames, int channels, int bits) {
  std::vector<int32_t> s;
  const uint32_t step = 0x9E3779B9u;  // covers the range without a pattern
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      uint32_t v = static_cast<uint32_t>(i + 1) * step + static_cast<uint32_t>(c) * 0x3C6EF372u;
      s.push_back(static_cast<int32_t>(v & ~((1u << (32 - bits)) - 1)));
    }
  }
  return s;
}

// A sine of `hz` at `amplitude` of full scale.
inline std::vector<int32_t> sineSamples(size_t frames, int channels, int rate, double hz,
                                        double amplitude = 0.5) {
  std::vector<int32_t> s;
  for (size_t i = 0; i < frames; ++i) {
    double x = amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c)
      s.push_back(static_cast<int32_t>(std::lround(x * 2147483647.0)));
  }
  return s;
}

// The samples a tone gets from a file, all of them.
inline std::vector<int16_t> toneSamples(SoundFile file, const ImportOptions& options) {
  auto ready = SoundSamples::open(std::move(file), options);
  if (auto* refused = std::get_if<SoundError>(&ready)) {
    ADD_FAILURE() << refused->message;
    return {};
  }
  SoundSamples& samples = std::get<SoundSamples>(ready);
  std::vector<int16_t> out(samples.length());
  EXPECT_EQ(samples.read(out), out.size());
  return out;
}

// The 12 bits of a PCM sample a W-30 sample word keeps.
inline uint16_t word12(int16_t pcm) { return static_cast<uint16_t>(pcm) & 0xFFF0; }

}  // namespace tonarc::testing
