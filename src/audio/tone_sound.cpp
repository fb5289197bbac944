#include "audio/tone_sound.h"

#include <algorithm>
#include <cmath>

#include "volume/volume.h"
#include "wave/sample_conversion.h"
#include "wave/wave_writer.h"

namespace tonarc {

ToneSound toneSoundOf(const ToneRecord& record) {
  ToneSound sound;
  sound.rate = sampleRateOf(record.entry.rateCode);
  sound.start = record.start.get();
  sound.end = record.end.get();
  sound.loop = record.loop.get();
  sound.loopMode = record.loopMode <= 3 ? static_cast<LoopMode>(record.loopMode) : LoopMode::OneShot;
  sound.origTone = record.entry.origTone;
  sound.fineTune = static_cast<int8_t>(record.fineTune);
  sound.outLevel = std::min<int>(record.outLevel, 127);
  sound.pitchFollow = record.pitchFollow != 0;
  return sound;
}

ToneSamples readToneSamples(Volume& volume, const ToneRecord& record) {
  ToneSamples out;
  const ToneDirectoryEntry& entry = record.entry;
  if (entry.bank > 1 || entry.firstUnit >= kUnitsPerBank) return out;
  const int units = std::min<int>(entry.unitCount, kUnitsPerBank - entry.firstUnit);
  const uint32_t count = static_cast<uint32_t>(units) * kSamplesPerUnit;
  out.samples.resize(count);
  std::vector<uint8_t> packed(kBlockBytes);
  std::vector<uint8_t> pcm(kPcmBlockBytes);
  for (uint32_t address = 0; address < count; address += kSamplesPerBlock) {
    const SampleLocation at = locateSample(entry.bank, entry.firstUnit, address);
    const SectorOutcome read = volume.readSectors(kSectorsPerBlock, at.sector, packed);
    if (!read.done() && out.outcome.done()) out.outcome = read;
    // The user gave up waiting for the disk: every further block would ask again.
    if (read == SectorOutcome::NotReadyCancelled) break;
    unpackBlock(ConstPackedBlock(packed.data(), kBlockBytes), PcmBlock(pcm.data(), kPcmBlockBytes));
    for (int i = 0; i < kSamplesPerBlock; ++i) out.samples[address + i] = pcmSample(pcm, i);
  }
  return out;
}

double pitchStep(const ToneSound& sound, int key, uint32_t outputRate) {
  const double semitones =
      (sound.pitchFollow ? key - sound.origTone : 0) + sound.fineTune * kFineTuneCents / 100.0;
  return std::exp2(semitones / 12.0) * sound.rate / outputRate;
}

double NoteStream::sampleAt(const Playing& p) {
  if (p.ended) return 0.0;
  const std::vector<int16_t>& s = *p.voice.samples;
  const auto i = static_cast<uint32_t>(p.pos);
  const double f = p.pos - i;
  const double a = s[i];
  if (f == 0.0) return a;
  // The sample that follows i on the way the voice goes through them: past
  // the end of a forward loop, its start.
  uint32_t next = i + 1;
  if (next >= p.end) {
    next = p.voice.sound.loopMode == LoopMode::Forward ? p.loop : p.end - 1;
  }
  return a + (s[next] - a) * f;
}

void NoteStream::advance(Playing& p) {
  if (p.ended) return;
  switch (p.voice.sound.loopMode) {
    case LoopMode::OneShot:
      p.pos += p.step;
      if (p.pos >= p.end) p.ended = true;
      break;
    case LoopMode::Reverse:
      p.pos -= p.step;
      if (p.pos < p.start) p.ended = true;
      break;
    case LoopMode::Forward:
      p.pos += p.step;
      if (p.pos >= p.end) p.pos = p.loop + std::fmod(p.pos - p.end, p.end - p.loop);
      break;
    case LoopMode::Alternate: {
      // Forward to the last sample, back to the loop point, and so on: the
      // loop's way there and back is twice its length.
      const double span = static_cast<double>(p.end - 1 - p.loop);
      if (!p.bouncing) {
        p.pos += p.step;
        if (p.pos <= p.end - 1) break;
        p.bouncing = true;
        p.phase = span + (p.pos - (p.end - 1));
      } else {
        p.phase += p.step;
      }
      if (span == 0.0) {
        p.pos = p.loop;
        break;
      }
      p.phase = std::fmod(p.phase, 2 * span);
      p.pos = p.loop + (p.phase <= span ? p.phase : 2 * span - p.phase);
      break;
    }
  }
}

NoteStream::NoteStream(std::vector<Voice> voices, const Note& note) {
  rate_ = 0;
  for (const Voice& v : voices) rate_ = std::max(rate_, v.sound.rate);
  if (rate_ == 0) rate_ = 30000;
  uint64_t byDefault = 0;
  bool soundsOn = false;  // a voice that would still sound when the note ends
  for (Voice& v : voices) {
    Playing p;
    const auto have = static_cast<uint32_t>(v.samples ? v.samples->size() : 0);
    p.start = v.sound.start;
    p.end = std::min(v.sound.end, have);
    p.step = pitchStep(v.sound, note.key, rate_);
    p.gain = v.gain * v.sound.outLevel / 127.0 * std::clamp(note.velocity, 0, 127) / 127.0;
    if (p.start >= p.end) {
      p.ended = true;
    } else {
      p.loop = std::clamp(v.sound.loop, p.start, p.end - 1);
      p.pos = v.sound.loopMode == LoopMode::Reverse ? p.end - 1 : p.start;
      p.onceFrames = static_cast<uint64_t>(std::ceil((p.end - p.start) / p.step));
    }
    const bool loops = !p.ended && v.sound.loops();
    byDefault = std::max(byDefault, p.onceFrames + (loops ? static_cast<uint64_t>(
                                                               kDefaultLoopSeconds * rate_)
                                                          : 0));
    p.voice = std::move(v);
    playing_.push_back(std::move(p));
  }
  frames_ = note.seconds ? static_cast<uint64_t>(std::llround(std::max(0.0, *note.seconds) * rate_))
                         : byDefault;
  for (const Playing& p : playing_) {
    if (!p.ended && (p.voice.sound.loops() || p.onceFrames > frames_)) soundsOn = true;
  }
  const auto release = static_cast<uint64_t>(kReleaseSeconds * rate_);
  releaseFrom_ = soundsOn ? frames_ - std::min(frames_, release) : frames_;
}

size_t NoteStream::read(std::span<int16_t> to) {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(to.size(), frames_ - done_));
  for (size_t k = 0; k < n; ++k, ++done_) {
    double value = 0.0;
    for (Playing& p : playing_) {
      value += sampleAt(p) * p.gain;
      advance(p);
    }
    if (done_ >= releaseFrom_) {
      value *= static_cast<double>(frames_ - done_) / static_cast<double>(frames_ - releaseFrom_);
    }
    to[k] = static_cast<int16_t>(std::clamp<long>(std::lround(value), -32768, 32767));
  }
  return n;
}

std::unique_ptr<SoundStream> toneNote(std::shared_ptr<const std::vector<int16_t>> samples,
                                      const ToneRecord& record, const Note& note) {
  std::vector<Voice> voices;
  voices.push_back({std::move(samples), toneSoundOf(record), 1.0});
  return std::make_unique<NoteStream>(std::move(voices), note);
}

std::vector<PatchPart> patchParts(const PatchRecord& patch, int key, int velocity) {
  const double v = std::clamp(velocity, 0, 127) / 127.0;
  std::vector<PatchPart> parts;
  auto add = [&](int layer, double gain) {
    const int slot = patch.toneAt(layer, key);
    if (slot < kToneSlots && gain > 0.0) parts.push_back({slot, gain});
  };
  switch (static_cast<PatchKeyMode>(patch.keyMode)) {
    case PatchKeyMode::VSwitch:
      add(velocity < patch.velocitySwitchThreshold ? 0 : 1, 1.0);
      break;
    case PatchKeyMode::XFade:
      add(0, 1.0 - v);
      add(1, v);
      break;
    case PatchKeyMode::VMix:
      add(0, 1.0);
      add(1, v * std::min<int>(patch.velocityMixRatio, 127) / 127.0);
      break;
    case PatchKeyMode::Unison:
      add(0, 1.0);
      add(1, 1.0);
      break;
    case PatchKeyMode::Normal:
    default:
      add(0, 1.0);
      break;
  }
  return parts;
}

}  // namespace tonarc
