#include "instrument/patch_out.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "instrument/sfz.h"
#include "terminal/cp437.h"
#include "media/safe_file.h"
#include "wave/sample_conversion.h"
#include "wave/tone_file.h"
#include "wave/wave_export.h"
#include "wave/wave_reader.h"
#include "wave/wave_writer.h"

namespace tonarc {

namespace {

namespace fs = std::filesystem;

// Points a sampler may read past a loop's end as it interpolates: the
// loop's first ones again, so the jump back is smooth.
constexpr uint32_t kLoopGuardPoints = 8;

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A file name's base from a patch name, by the rules of a tone's.
std::string patchBaseName(const PatchInstrument& instrument) {
  std::string base;
  for (char ch : instrument.name) {
    auto c = static_cast<uint8_t>(ch);
    if (c <= 0x20 || c >= 0x7B) continue;
    if (c == '.' || c == '"' || c == '\'' || c == '\\' || c == '/' || c == ':' || c == '*' ||
        c == '?' || c == '<' || c == '>' || c == '|') {
      c = '_';
    }
    base += static_cast<char>(c);
  }
  if (!base.empty()) return base;
  return instrument.patch >= 0 ? "patch" + std::to_string(instrument.patch + 1) : "nameless";
}

// Names unique whatever the case: "-2", "-3" ... after the first.
class NameBook {
 public:
  std::string take(const std::string& base, const std::string& extension) {
    for (int n = 1;; ++n) {
      std::string name = (n == 1 ? base : numberedName(base, n)) + extension;
      if (taken_.insert(lowered(name)).second) return name;
    }
  }

 private:
  std::set<std::string> taken_;
};

std::string toneName(const Volume& volume, int slot) {
  return utf8FromCp437(exportBaseName(volume.tone(slot).entry.name));
}

// A name for SF2's 20 bytes: printable ASCII only.
std::string asciiName(std::string_view name) {
  std::string out;
  for (char c : name)
    out += static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x7F ? c : '_';
  return out.substr(0, 19);
}

std::vector<std::pair<std::string, std::string>> groupOpcodes(const PatchInstrument& instrument,
                                                              const LayerVelocity& velocity) {
  std::vector<std::pair<std::string, std::string>> opcodes;
  if (velocity.lowVelocity != 0 || velocity.highVelocity != 127) {
    opcodes.emplace_back("lovel", std::to_string(velocity.lowVelocity));
    opcodes.emplace_back("hivel", std::to_string(velocity.highVelocity));
  }
  if (velocity.fade == VelocityFade::Out) {
    opcodes.emplace_back("xfout_lovel", "0");
    opcodes.emplace_back("xfout_hivel", "127");
  } else if (velocity.fade == VelocityFade::In) {
    opcodes.emplace_back("xfin_lovel", "0");
    opcodes.emplace_back("xfin_hivel", "127");
  }
  if (velocity.velocityGain) {
    opcodes.emplace_back("amp_velcurve_0", "0");
    opcodes.emplace_back("amp_velcurve_127", sfzNumber(*velocity.velocityGain));
  }
  opcodes.emplace_back("bend_up", std::to_string(100 * instrument.bendRange));
  opcodes.emplace_back("bend_down", std::to_string(-100 * instrument.bendRange));
  return opcodes;
}

}  // namespace

uint32_t unrolledLoopEnd(const SampleSpan& loop) {
  return loop.end + (loop.end - loop.start >= 3 ? loop.end - loop.start - 2 : 0);
}

std::variant<TonePoints, SectorOutcome> readTonePoints(Volume& volume, int slot) {
  const ToneRecord& record = volume.tone(slot);
  const ExportPlan plan = planExport(record, ExportMode::OwnRange);
  TonePoints samples;
  samples.sampleRate = plan.sampleRate;
  samples.points.resize(plan.count);
  std::array<uint8_t, kBlockBytes> packed{};
  std::array<uint8_t, kPcmBlockBytes> pcm{};
  uint32_t address = plan.first;
  for (uint32_t done = 0; done < plan.count;) {
    const SampleLocation at = locateSample(plan.bank, plan.firstUnit, address);
    const SectorOutcome read = volume.readSectors(kSectorsPerBlock, at.sector, packed);
    if (!read.done() && read.kind != SectorOutcome::BadSectorIgnored) return read;
    unpackBlock(packed, pcm);
    const uint32_t n = std::min<uint32_t>(plan.count - done, kSamplesPerBlock - at.index);
    for (uint32_t i = 0; i < n; ++i) {
      samples.points[done + i] = pcmSample(pcm, static_cast<size_t>(at.index) + i);
    }
    done += n;
    address += n;
  }
  const auto mode = static_cast<ToneLoop>(record.loopMode & 3);
  // A loop of fewer than two points, or one that begins at the extra slot
  // after the samples, holds the last sample: no loop a sampler can play.
  if ((mode == ToneLoop::Forward || mode == ToneLoop::Alternate) &&
      plan.loopEnd >= plan.loopStart + 2) {
    samples.loop = SampleSpan{plan.loopStart, plan.loopEnd};
  }
  return samples;
}

PreparedSample prepareSample(const TonePoints& samples, ToneLoop mode, AlternateLoops alternate,
                             bool reverseInFile) {
  PreparedSample out;
  out.points = samples.points;
  out.sampleRate = samples.sampleRate;
  switch (mode) {
    case ToneLoop::Forward:
      out.loop = samples.loop;
      break;
    case ToneLoop::Alternate:
      if (!samples.loop) break;
      out.loop = samples.loop;
      if (alternate == AlternateLoops::Keep) {
        out.alternate = true;
        break;
      }
      // Forward to the loop's end, then back to the point after its start:
      // one period of the back and forth, which a forward loop repeats.
      out.points.resize(samples.loop->end);
      for (uint32_t i = samples.loop->end - 1; i-- > samples.loop->start + 1;) {
        out.points.push_back(samples.points[i]);
      }
      out.loop->end = unrolledLoopEnd(*samples.loop);
      break;
    case ToneLoop::OneShot:
      break;
    case ToneLoop::Reverse:
      if (reverseInFile) std::reverse(out.points.begin(), out.points.end());
      break;
  }
  return out;
}

std::vector<uint8_t> waveFileBytes(const PreparedSample& sample, int rootKey) {
  const auto dataBytes = static_cast<uint32_t>(2 * sample.points.size());
  constexpr uint32_t kSamplerBytes = sizeof(SamplerRecord) + sizeof(SamplerLoopRecord);
  const uint32_t trailer = sample.loop ? 8 + kSamplerBytes : 0;
  std::vector<uint8_t> bytes;
  const auto header = waveHeader(dataBytes, sample.sampleRate, trailer);
  bytes.insert(bytes.end(), header.begin(), header.end());
  for (int16_t p : sample.points) {
    bytes.push_back(static_cast<uint8_t>(p));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(p) >> 8));
  }
  if (sample.loop) {
    RiffChunkHeader chunk{};
    std::copy_n("smpl", 4, chunk.id.begin());
    chunk.size.set(kSamplerBytes);
    SamplerRecord sampler{};
    sampler.samplePeriod.set(1000000000u / std::max<uint32_t>(sample.sampleRate, 1));
    sampler.unityNote.set(static_cast<uint32_t>(std::clamp(rootKey, 0, 127)));
    sampler.loopCount.set(1);
    SamplerLoopRecord loop{};
    loop.type.set(sample.alternate ? 1 : 0);
    loop.start.set(sample.loop->start);
    loop.end.set(sample.loop->end);
    auto put = [&](auto& record) {
      auto b = endian::bytesOf(record);
      bytes.insert(bytes.end(), b.begin(), b.end());
    };
    put(chunk);
    put(sampler);
    put(loop);
  }
  return bytes;
}

std::vector<std::string> SfzExportPlan::fileNames() const {
  std::vector<std::string> names;
  for (const Instrument& i : instruments) names.push_back(i.fileName);
  for (const Wave& w : waves) names.push_back(w.fileName);
  return names;
}

const SfzExportPlan::Wave* SfzExportPlan::waveOf(int slot) const {
  for (const Wave& w : waves) {
    if (w.slot == slot) return &w;
  }
  return nullptr;
}

SfzExportPlan planSfzExport(const Volume& volume, std::vector<PatchInstrument> instruments,
                            AlternateLoops alternate) {
  SfzExportPlan plan;
  plan.alternate = alternate;
  NameBook names;
  for (PatchInstrument& instrument : instruments) {
    const std::string base = patchBaseName(instrument);
    plan.instruments.push_back({std::move(instrument), names.take(base, ".sfz")});
  }
  std::vector<PatchInstrument> all;
  for (const auto& i : plan.instruments) all.push_back(i.instrument);
  for (int slot : slotsPlayed(all)) {
    plan.waves.push_back({slot, names.take(toneName(volume, slot), ".wav")});
  }
  return plan;
}

std::string sfzText(const Volume& volume, const SfzExportPlan& plan,
                    const SfzExportPlan::Instrument& entry, const std::string& diskName) {
  const PatchInstrument& instrument = entry.instrument;
  std::string heading = instrument.name.empty() ? std::string("(no name)") : instrument.name;
  if (instrument.patch >= 0) {
    heading += ": patch " + std::to_string(instrument.patch + 1) + " of " + diskName +
               ", key mode " + std::string(keyModeName(instrument.mode));
  } else {
    heading += ": a tone of " + diskName + " over the whole keyboard";
  }
  heading += "; written by tonarc";
  std::vector<SfzSection> sections;
  for (int layer = 0; layer < 2; ++layer) {
    bool first = true;
    for (const InstrumentZone& zone : instrument.zones) {
      if (zone.layer != layer) continue;
      if (first) {
        sections.push_back({"group", "layer " + std::to_string(layer + 1),
                            groupOpcodes(instrument, zone.velocity)});
        first = false;
      }
      const ToneVoice& voice = zone.voice;
      SfzSection region{"region", "", {}};
      auto put = [&](std::string name, std::string value) {
        region.opcodes.emplace_back(std::move(name), std::move(value));
      };
      put("sample", plan.waveOf(zone.slot)->fileName);
      put("lokey", std::to_string(zone.lowKey));
      put("hikey", std::to_string(zone.highKey));
      put("pitch_keycenter", std::to_string(voice.rootKey));
      if (const long cents = std::lround(zone.tuneCents); cents != 0)
        put("tune", std::to_string(cents));
      if (zone.transpose != 0) put("transpose", std::to_string(zone.transpose));
      if (std::abs(zone.volumeDb) >= 0.005)
        put("volume", sfzNumber(std::max(zone.volumeDb, -144.0), 2));
      if (!voice.pitchFollow) put("pitch_keytrack", "0");
      const ToneRecord& record = volume.tone(zone.slot);
      const ExportPlan extent = planExport(record, ExportMode::OwnRange);
      const bool looped = (voice.loop == ToneLoop::Forward || voice.loop == ToneLoop::Alternate) &&
                          extent.loopEnd >= extent.loopStart + 2;
      if (looped) {
        // The points after an unrolled loop's end are its way back.
        uint32_t end = extent.loopEnd;
        if (voice.loop == ToneLoop::Alternate && plan.alternate == AlternateLoops::Unroll) {
          end = unrolledLoopEnd({extent.loopStart, extent.loopEnd});
        }
        put("loop_mode", "loop_continuous");
        if (voice.loop == ToneLoop::Alternate && plan.alternate == AlternateLoops::Keep) {
          put("loop_type", "alternate");
        }
        put("loop_start", std::to_string(extent.loopStart));
        put("loop_end", std::to_string(end - 1));
      } else {
        put("loop_mode", "no_loop");
      }
      if (voice.loop == ToneLoop::Reverse) put("direction", "reverse");
      if (voice.envelope) {
        put("ampeg_attack", sfzNumber(voice.envelope->attackSeconds));
        put("ampeg_decay", sfzNumber(voice.envelope->decaySeconds));
        put("ampeg_sustain", sfzNumber(100 * voice.envelope->sustain, 1));
        put("ampeg_release", sfzNumber(voice.envelope->releaseSeconds));
      }
      if (voice.filter) {
        put("fil_type", "lpf_2p");
        put("cutoff", sfzNumber(voice.filter->cutoffHz, 0));
        put("resonance", sfzNumber(voice.filter->resonanceDb, 1));
      }
      sections.push_back(std::move(region));
    }
  }
  return writeSfz(heading, sections);
}

PatchOutReport writeSfzExport(Volume& volume, const SfzExportPlan& plan, const fs::path& folder,
                              const std::string& diskName, PatchOutProgress& progress) {
  PatchOutReport report;
  auto save = [&](const std::string& name, std::span<const uint8_t> bytes) {
    const fs::path path = folder / name;
    progress.writingFile(path);
    if (std::optional<std::string> reason = saveFile(path, bytes)) {
      report.status = PatchOutReport::Status::FileFailed;
      report.file = FileProblem{path, FileProblem::Step::Write, *reason};
      return false;
    }
    report.written.push_back(path);
    return true;
  };
  for (const SfzExportPlan::Wave& wave : plan.waves) {
    progress.readingTone(wave.slot);
    auto read = readTonePoints(volume, wave.slot);
    if (auto* failed = std::get_if<SectorOutcome>(&read)) {
      report.status = PatchOutReport::Status::ReadFailed;
      report.slot = wave.slot;
      report.outcome = *failed;
      return report;
    }
    const ToneVoice voice = voiceOf(volume.tone(wave.slot));
    const PreparedSample sample =
        prepareSample(std::get<TonePoints>(read), voice.loop, plan.alternate, false);
    if (!save(wave.fileName, waveFileBytes(sample, voice.rootKey))) return report;
  }
  for (const SfzExportPlan::Instrument& instrument : plan.instruments) {
    const std::string text = sfzText(volume, plan, instrument, diskName);
    if (!save(instrument.fileName,
              std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) {
      return report;
    }
  }
  return report;
}

std::variant<SoundFont, PatchOutReport> soundFontOf(Volume& volume,
                                                    const std::vector<PatchInstrument>& instruments,
                                                    const std::string& name,
                                                    PatchOutProgress& progress) {
  SoundFont font;
  font.name = asciiName(name);
  std::map<int, int> sampleOf;
  std::map<int, bool> looped;
  for (int slot : slotsPlayed(instruments)) {
    progress.readingTone(slot);
    auto read = readTonePoints(volume, slot);
    if (auto* failed = std::get_if<SectorOutcome>(&read)) {
      PatchOutReport report;
      report.status = PatchOutReport::Status::ReadFailed;
      report.slot = slot;
      report.outcome = *failed;
      return report;
    }
    const ToneVoice voice = voiceOf(volume.tone(slot));
    const PreparedSample prepared =
        prepareSample(std::get<TonePoints>(read), voice.loop, AlternateLoops::Unroll, true);
    SoundFontSample sample;
    sample.name = asciiName(toneName(volume, slot));
    sample.points = prepared.points;
    sample.sampleRate = prepared.sampleRate;
    sample.rootKey = static_cast<uint8_t>(voice.rootKey);
    if (prepared.loop) {
      sample.loopStart = prepared.loop->start;
      sample.loopEnd = prepared.loop->end;
      const uint32_t length = prepared.loop->end - prepared.loop->start;
      sample.points.resize(prepared.loop->end);
      for (uint32_t i = 0; i < kLoopGuardPoints; ++i) {
        sample.points.push_back(prepared.points[prepared.loop->start + i % length]);
      }
    } else {
      sample.loopStart = 0;
      sample.loopEnd = static_cast<uint32_t>(sample.points.size());
    }
    looped[slot] = prepared.loop.has_value();
    sampleOf[slot] = static_cast<int>(font.samples.size());
    font.samples.push_back(std::move(sample));
  }

  for (const PatchInstrument& instrument : instruments) {
    SoundFontInstrument made;
    made.name = asciiName(instrument.name.empty() ? patchBaseName(instrument) : instrument.name);
    for (const InstrumentZone& zone : instrument.zones) {
      SoundFontZone z;
      auto gen = [&](uint16_t op, long amount) {
        z.generators.push_back({op, static_cast<int16_t>(amount)});
      };
      z.generators.push_back(
          SoundFontGenerator::range(sfgen::kKeyRange, zone.lowKey, zone.highKey));
      if (zone.velocity.lowVelocity != 0 || zone.velocity.highVelocity != 127) {
        z.generators.push_back(SoundFontGenerator::range(
            sfgen::kVelRange, zone.velocity.lowVelocity, zone.velocity.highVelocity));
      }
      if (zone.transpose != 0) gen(sfgen::kCoarseTune, zone.transpose);
      if (const long cents = std::clamp(std::lround(zone.tuneCents), -99L, 99L); cents != 0) {
        gen(sfgen::kFineTune, cents);
      }
      double attenuation = -10.0 * zone.volumeDb;
      if (zone.velocity.velocityGain) {
        const double gain = *zone.velocity.velocityGain;
        attenuation += gain <= 0 ? 1440.0 : -200.0 * std::log10(gain);
        z.modulators.push_back({sfmod::kVelocityFalling, sfgen::kInitialAttenuation, 960});
      }
      if (const long cb = std::clamp(std::lround(attenuation), 0L, 1440L); cb != 0) {
        gen(sfgen::kInitialAttenuation, cb);
      }
      if (zone.velocity.fade == VelocityFade::Out) {
        z.modulators.push_back({sfmod::kVelocityRising, sfgen::kInitialAttenuation, 960});
      } else if (zone.velocity.fade == VelocityFade::In) {
        z.modulators.push_back({sfmod::kVelocityFalling, sfgen::kInitialAttenuation, 960});
      }
      const ToneVoice& voice = zone.voice;
      if (!voice.pitchFollow) gen(sfgen::kScaleTuning, 0);
      if (const auto& envelope = voice.envelope) {
        auto timecents = [](double seconds) {
          return std::clamp(std::lround(1200.0 * std::log2(std::max(seconds, 0.001))), -12000L,
                            8000L);
        };
        gen(sfgen::kAttackVolEnv, timecents(envelope->attackSeconds));
        gen(sfgen::kDecayVolEnv, timecents(envelope->decaySeconds));
        gen(sfgen::kSustainVolEnv,
            std::clamp(std::lround(-200.0 * std::log10(std::max(envelope->sustain, 1e-5))), 0L,
                       1440L));
        gen(sfgen::kReleaseVolEnv, timecents(envelope->releaseSeconds));
      }
      if (const auto& filter = voice.filter) {
        gen(sfgen::kInitialFilterFc,
            std::clamp(std::lround(1200.0 * std::log2(filter->cutoffHz / 8.176)), 1500L, 13500L));
        gen(sfgen::kInitialFilterQ, std::clamp(std::lround(10.0 * filter->resonanceDb), 0L, 960L));
      }
      if (looped.at(zone.slot)) gen(sfgen::kSampleModes, 1);
      z.link = sampleOf.at(zone.slot);
      made.zones.push_back(std::move(z));
    }
    SoundFontPreset preset;
    preset.name = made.name;
    preset.program = static_cast<uint16_t>(instrument.program);
    SoundFontZone link;
    link.link = static_cast<int>(font.instruments.size());
    preset.zones.push_back(link);
    font.presets.push_back(std::move(preset));
    font.instruments.push_back(std::move(made));
  }
  return font;
}

}  // namespace tonarc
