#include "wave/sound_samples.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tonarc {

namespace {

// Frames decoded at a time.
constexpr size_t kPieceFrames = 4096;

bool resamples(uint32_t fileRate, const ImportOptions& options) {
  return options.resampling == Resampling::ToToneRate && fileRate != options.toneRate;
}

}  // namespace

uint32_t toneSampleRate(uint32_t fileRate, const ImportOptions& options) {
  return resamples(fileRate, options) ? options.toneRate : fileRate;
}

uint64_t atToneRate(uint64_t frames, uint32_t fileRate, const ImportOptions& options) {
  if (!resamples(fileRate, options) || fileRate == 0) return frames;
  // frames * out / in, half up, without floating point: 2^36 frames (the
  // most a FLAC header can claim) times 2 * 768 kHz still fits in 64 bits.
  const uint64_t out = options.toneRate;
  return (2 * frames * out + fileRate) / (2 * uint64_t{fileRate});
}

int16_t pcmFromUnit(double x) {
  const double scaled = x * 32768.0;
  // Rounded down, as floor() would, without its call per sample.
  if (!(scaled >= -32768.0)) return std::isnan(scaled) ? int16_t{0} : int16_t{-32768};
  if (scaled >= 32767.0) return 32767;
  auto whole = static_cast<int32_t>(scaled);  // towards zero
  if (static_cast<double>(whole) > scaled) --whole;
  return static_cast<int16_t>(whole);
}

struct SoundSamples::State {
  explicit State(SoundFile f) : file(std::move(f)) {}
  ~State() {
    if (resampler) soxr_delete(resampler);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  SoundFile file;
  ChannelUse channels = ChannelUse::First;
  soxr_t resampler = nullptr;
  uint64_t length = 0;
  uint64_t produced = 0;

  std::vector<double> frames;  // one piece of decoded frames
  std::vector<double> mono;    // the piece as one channel
  size_t monoBegin = 0, monoEnd = 0;
  std::vector<double> out;  // the resampler's output, or the mono piece itself
  size_t outBegin = 0, outEnd = 0;
  bool fileDone = false;
  bool flushed = false;

  // Decodes the next piece into `mono`; false at the end of the file.
  bool decode() {
    const size_t n = file.readFrames(frames);
    monoBegin = 0;
    monoEnd = n;
    if (n == 0) return false;
    const size_t c = file.info().channels;
    for (size_t i = 0; i < n; ++i) {
      const double* f = &frames[i * c];
      if (channels == ChannelUse::First || c == 1) {
        mono[i] = f[0];
      } else {
        double sum = 0;
        for (size_t k = 0; k < c; ++k) sum += f[k];
        mono[i] = sum / static_cast<double>(c);
      }
    }
    return true;
  }

  // Fills `out` with the next samples; false once there are no more.
  bool refill() {
    outBegin = outEnd = 0;
    while (outEnd == 0) {
      if (monoBegin == monoEnd && !fileDone) fileDone = !decode();
      if (!resampler) {
        if (monoBegin == monoEnd) return false;
        // The piece itself is the output: the buffers change places.
        std::swap(out, mono);
        outEnd = monoEnd;
        monoBegin = monoEnd = 0;
        return true;
      }
      size_t used = 0, made = 0;
      if (monoBegin < monoEnd) {
        soxr_process(resampler, mono.data() + monoBegin, monoEnd - monoBegin, &used, out.data(),
                     out.size(), &made);
        monoBegin += used;
      } else if (!flushed) {
        soxr_process(resampler, nullptr, 0, nullptr, out.data(), out.size(), &made);
        flushed = made == 0;
      } else {
        return false;
      }
      outEnd = made;
    }
    return true;
  }
};

SoundSamples::SoundSamples(std::unique_ptr<State> state) : state_(std::move(state)) {}
SoundSamples::SoundSamples(SoundSamples&& other) noexcept = default;
SoundSamples& SoundSamples::operator=(SoundSamples&& other) noexcept = default;
SoundSamples::~SoundSamples() = default;

std::variant<SoundSamples, SoundError> SoundSamples::open(SoundFile file,
                                                          const ImportOptions& options) {
  const SoundInfo info = file.info();
  auto state = std::make_unique<State>(std::move(file));
  state->channels = options.channels;
  state->length = atToneRate(info.frames, info.sampleRate, options);
  state->frames.resize(kPieceFrames * info.channels);
  state->mono.resize(kPieceFrames);
  state->out.resize(kPieceFrames);
  if (resamples(info.sampleRate, options)) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    state->resampler =
        soxr_create(info.sampleRate, options.toneRate, 1, &error, &io, &quality, nullptr);
    if (error) {
      return SoundError{SoundError::Kind::Unsupported,
                        std::string("Sound cannot be resampled: ") + error};
    }
  }
  return SoundSamples(std::move(state));
}

uint64_t SoundSamples::length() const { return state_->length; }

size_t SoundSamples::read(std::span<int16_t> to) {
  State& s = *state_;
  const size_t want = std::min<uint64_t>(to.size(), s.length - s.produced);
  size_t done = 0;
  while (done < want) {
    if (s.outBegin == s.outEnd && !s.refill()) break;
    const size_t n = std::min(want - done, s.outEnd - s.outBegin);
    for (size_t i = 0; i < n; ++i) to[done + i] = pcmFromUnit(s.out[s.outBegin + i]);
    s.outBegin += n;
    done += n;
  }
  // The resampler's output has the length atToneRate gives; a file that
  // decodes short goes on in silence, so the tone gets what it was sized for.
  std::fill(to.begin() + static_cast<ptrdiff_t>(done), to.begin() + static_cast<ptrdiff_t>(want),
            int16_t{0});
  s.produced += want;
  return want;
}

}  // namespace tonarc
