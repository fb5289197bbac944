#pragma once
// Sound files of every everyday kind, decoded by libsndfile: WAVE in its
// variants (integer, float, WAVE_FORMAT_EXTENSIBLE, mu-law, A-law, RF64),
// AIFF and AIFC, FLAC, Ogg Vorbis and whatever else the library reads. A
// plain PCM or float WAVE file, the common case, is decoded here to the
// same frames instead, so that the library and its codecs are not loaded.
// The library reads through a ByteSource, so that memory serves as well as
// a file. What it makes of a file is checked, not trusted: a WAVE file's
// format is looked at first (the library misreads some), and the frames a
// header promises count only as far as they can be read.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "wave/pc_file.h"
#include "wave/wave_reader.h"

namespace tonarc {

struct SoundInfo {
  std::string format;          // for the screen: "WAVE 24-bit integer", "FLAC 16-bit", ...
  uint16_t bitsPerSample = 0;  // as stored; 0 for a codec without a depth of its own
  uint32_t sampleRate = 0;
  uint16_t channels = 0;
  uint64_t frames = 0;  // that the file really holds
  // The first loop of the file's instrument data (a WAVE file's sampler
  // chunk, an AIFF file's INST and MARK chunks): its start, and the frame at
  // which an import cuts the samples. That is the end marker of AIFF, and
  // for WAVE the end as the sampler chunk stores it, which is where the
  // import has always cut.
  std::optional<SampleLoop> loop;
};

struct SoundError {
  enum class Kind : uint8_t {
    CannotOpen,   // no such file, or not a regular one
    NotSound,     // no format the library knows
    Unsupported,  // a known format with data the library cannot decode
    Damaged,      // a header that does not fit together
  };
  Kind kind;
  std::string message;  // for the status line, with the library's reason
};

// Who decodes a plain WAVE file: this reader, or the library as every
// other file. Both give the same info and frames; the library is there to
// be compared with.
enum class WaveDecoding : uint8_t { Own, Library };

class SoundFile {
 public:
  static std::variant<SoundFile, SoundError> open(const std::filesystem::path& path);
  // Over any bytes: memory for tests and fuzzing.
  static std::variant<SoundFile, SoundError> open(std::unique_ptr<ByteSource> source,
                                                  WaveDecoding decoding = WaveDecoding::Own);

  SoundFile(SoundFile&& other) noexcept;
  SoundFile& operator=(SoundFile&& other) noexcept;
  ~SoundFile();

  const SoundInfo& info() const;
  // True when the frames come from this reader, not the library.
  bool decodedHere() const;
  // Decodes the next frames, as many as fit in `to` (channels interleaved,
  // full scale at +-1.0), and returns how many; fewer only where the file
  // ends, and never more than info().frames in all.
  size_t readFrames(std::span<double> to);

  // Whether readPcm16 can give this file's frames: integer samples decoded
  // here, and for a mix no more than two channels, whose mean is exact.
  bool canReadPcm16(bool mix) const;
  // The next frames as 16-bit PCM, one sample a frame: the first channel's,
  // or the mean of all channels, each as pcmFromUnit makes it of what
  // readFrames gives, without the way through double precision.
  size_t readPcm16(std::span<int16_t> to, bool mix);

 private:
  struct State;
  explicit SoundFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// What an import shows of a file before it is read.
std::variant<SoundInfo, SoundError> readSoundInfo(const std::filesystem::path& path);

// The base note (a MIDI note number) of a sound file's instrument data, as
// libsndfile reads it (AIFF's INST, a WAVE file's smpl); none when the file
// has none, cannot be read, or the library cannot be loaded.
std::optional<int> soundFileBaseNote(const std::filesystem::path& path);

}  // namespace tonarc
