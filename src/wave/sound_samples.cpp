#include "wave/sound_samples.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "wave/sound_libraries.h"

namespace tonarc {

namespace {

// Frames decoded at a time.
constexpr size_t kPieceFrames = 4096;
// Frames of a loop's start that the resampler is given again after its end,
// so that its last samples come out of the loop going on, not of what the
// file holds after it: more than the reach of the resampler's filter at
// any rate.
constexpr uint64_t kLoopRunOn = uint64_t{1} << 15;
// Loops of more frames or samples than this are resampled at the rates'
// own ratio; none of them fits a tone anyway, and below it scale() cannot
// overflow.
constexpr uint64_t kLongestLoop = uint64_t{1} << 31;

bool resamples(uint32_t fileRate, const ImportOptions& options) {
  return options.resampling == Resampling::ToToneRate && fileRate != options.toneRate;
}

}  // namespace

uint32_t toneSampleRate(uint32_t fileRate, const ImportOptions& options) {
  return resamples(fileRate, options) ? options.toneRate : fileRate;
}

uint64_t ToneLayout::scale(uint64_t frames) const {
  // frames * samples / frames, half up, in parts that fit 64 bits: the
  // whole ratios times a ratio's samples (at most some 2^36 frames, the
  // most a FLAC header can claim, times 768 kHz over 1 Hz), and the rest.
  const uint64_t whole = frames / ratioFrames, rest = frames % ratioFrames;
  return whole * ratioSamples + (2 * rest * ratioSamples + ratioFrames) / (2 * ratioFrames);
}

ToneLayout toneLayout(const SoundInfo& info, const ImportOptions& options) {
  ToneLayout layout;
  if (resamples(info.sampleRate, options) && info.sampleRate != 0) {
    layout.ratioFrames = info.sampleRate;
    layout.ratioSamples = options.toneRate;
    const std::optional<SampleLoop>& loop = info.loop;
    if (loop && loop->start <= loop->end && loop->end < info.frames) {
      const uint64_t frames = uint64_t{loop->end} - loop->start + 1;
      const uint64_t samples = layout.scale(frames);
      if (samples > 0 && frames < kLongestLoop && samples < kLongestLoop) {
        ToneLayout looped = layout;
        looped.ratioFrames = frames;
        looped.ratioSamples = samples;
        const uint64_t start = looped.scale(loop->start);
        if (start + samples <= UINT32_MAX) {
          looped.loop = ResampledLoop{static_cast<uint32_t>(start), static_cast<uint32_t>(samples)};
          layout = looped;
        }
      }
    }
  }
  layout.samples = layout.scale(info.frames);
  return layout;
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

int16_t wordFromUnit(double x) {
  if (std::isnan(x)) return 0;
  // Clipped first, so that the conversion is defined; lrint rounds to the
  // nearest (ties to even) in one instruction.
  const double scaled = std::clamp(x * 2048.0, -2048.0, 2047.0);
  return static_cast<int16_t>(std::lrint(scaled) * 16);
}

struct SoundSamples::State {
  explicit State(SoundFile f) : file(std::move(f)) {}
  ~State() {
    if (resampler) soxr->destroy(resampler);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  SoundFile file;
  // Samples kept as they are, read as 16-bit PCM straight from the file.
  bool pcm16 = false;
  std::optional<SoxrCalls> soxr;  // loaded only to resample
  ChannelUse channels = ChannelUse::First;
  soxr_t resampler = nullptr;
  Rounding rounding = Rounding::Nearest;
  uint64_t noise = 0x9E3779B97F4A7C15;  // the dither's generator: the same noise every time
  uint64_t length = 0;
  uint64_t produced = 0;

  // A loop resampled whole: the file is read to its end, and then its first
  // frames, kept as they went by, are given again.
  uint64_t fileFrames = UINT64_MAX;  // frames taken from the file at most
  uint64_t loopStart = 0, loopFrames = 0;
  std::vector<double> loopHead;
  uint64_t taken = 0;      // frames taken from the file so far
  uint64_t continued = 0;  // frames given again after the loop's end

  std::vector<double> frames;  // one piece of decoded frames
  std::vector<double> mono;    // the piece as one channel
  size_t monoBegin = 0, monoEnd = 0;
  std::vector<double> out;  // the resampler's output, or the mono piece itself
  size_t outBegin = 0, outEnd = 0;
  bool fileDone = false;
  bool flushed = false;

  // Decodes the next piece into `mono`; false at the end of the file (or
  // of the loop going on).
  bool decode() {
    monoBegin = monoEnd = 0;
    if (taken >= fileFrames) return runOn();
    const size_t c = file.info().channels;
    const size_t want = std::min<uint64_t>(kPieceFrames, fileFrames - taken);
    const size_t n = file.readFrames(std::span(frames).first(want * c));
    if (n == 0) return false;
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
    const uint64_t headEnd = loopStart + std::min(loopFrames, kLoopRunOn);
    for (uint64_t f = std::max(taken, loopStart); f < std::min(taken + n, headEnd); ++f) {
      loopHead.push_back(mono[f - taken]);
    }
    taken += n;
    monoEnd = n;
    return true;
  }

  // The loop's start again after its end, as playback goes on; as much as
  // the filter reaches, so that only samples past the loop's end would
  // hear the stop.
  bool runOn() {
    if (loopHead.empty() || continued >= kLoopRunOn) return false;
    const size_t n = std::min<uint64_t>(kPieceFrames, kLoopRunOn - continued);
    // Past the head only when the head is the whole loop.
    for (size_t i = 0; i < n; ++i) mono[i] = loopHead[(continued + i) % loopHead.size()];
    continued += n;
    monoEnd = n;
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
        soxr->process(resampler, mono.data() + monoBegin, monoEnd - monoBegin, &used, out.data(),
                     out.size(), &made);
        monoBegin += used;
      } else if (!flushed) {
        soxr->process(resampler, nullptr, 0, nullptr, out.data(), out.size(), &made);
        flushed = made == 0;
      } else {
        return false;
      }
      outEnd = made;
    }
    return true;
  }

  // Triangular noise of one word's step each way: the sum of two uniform
  // draws (xorshift64*, 53 bits each).
  double ditherWords() {
    auto uniform = [this] {
      noise ^= noise >> 12;
      noise ^= noise << 25;
      noise ^= noise >> 27;
      return static_cast<double>((noise * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
    };
    return uniform() + uniform() - 1.0;
  }

  int16_t sample(double x) {
    if (!resampler) return pcmFromUnit(x);
    if (rounding == Rounding::Dither) x += ditherWords() / 2048.0;
    return wordFromUnit(x);
  }
};

SoundSamples::SoundSamples(std::unique_ptr<State> state) : state_(std::move(state)) {}
SoundSamples::SoundSamples(SoundSamples&& other) noexcept = default;
SoundSamples& SoundSamples::operator=(SoundSamples&& other) noexcept = default;
SoundSamples::~SoundSamples() = default;

std::variant<SoundSamples, SoundError> SoundSamples::open(SoundFile file,
                                                          const ImportOptions& options) {
  const SoundInfo info = file.info();
  const ToneLayout layout = toneLayout(info, options);
  auto state = std::make_unique<State>(std::move(file));
  state->channels = options.channels;
  state->rounding = options.rounding;
  state->length = layout.samples;
  if (layout.loop) {
    // What follows the loop's end is never played: the loop's start follows it.
    state->length = uint64_t{layout.loop->start} + layout.loop->length;
    state->fileFrames = uint64_t{info.loop->end} + 1;
    state->loopStart = info.loop->start;
    state->loopFrames = layout.ratioFrames;
  }
  state->pcm16 = !resamples(info.sampleRate, options) &&
                  state->file.canReadPcm16(options.channels == ChannelUse::Mix);
  if (!state->pcm16) {
    state->frames.resize(kPieceFrames * info.channels);
    state->mono.resize(kPieceFrames);
    state->out.resize(kPieceFrames);
  }
  if (resamples(info.sampleRate, options)) {
    auto calls = loadSoxr();
    if (auto* missing = std::get_if<std::string>(&calls)) {
      return SoundError{SoundError::Kind::Unsupported, *missing};
    }
    const SoxrCalls& soxr = state->soxr.emplace(std::get<SoxrCalls>(calls));
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr.ioSpec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr.qualitySpec(SOXR_HQ, 0);
    // The loop's frames and samples, or the rates themselves.
    const double from = layout.loop ? static_cast<double>(layout.ratioFrames) : info.sampleRate;
    const double to = layout.loop ? static_cast<double>(layout.ratioSamples) : options.toneRate;
    state->resampler = soxr.create(from, to, 1, &error, &io, &quality, nullptr);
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
  while (s.pcm16 && done < want) {
    const size_t n = s.file.readPcm16(to.subspan(done, want - done), s.channels == ChannelUse::Mix);
    if (n == 0) break;
    done += n;
  }
  while (!s.pcm16 && done < want) {
    if (s.outBegin == s.outEnd && !s.refill()) break;
    const size_t n = std::min(want - done, s.outEnd - s.outBegin);
    for (size_t i = 0; i < n; ++i) to[done + i] = s.sample(s.out[s.outBegin + i]);
    s.outBegin += n;
    done += n;
  }
  // The resampler's output has the length the layout gives; a file that
  // decodes short goes on in silence, so the tone gets what it was sized for.
  std::fill(to.begin() + static_cast<ptrdiff_t>(done), to.begin() + static_cast<ptrdiff_t>(want),
            int16_t{0});
  s.produced += want;
  return want;
}

}  // namespace tonarc
