#include "instrument/soundfont.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

namespace tonarc {

namespace {

template <size_t N>
std::array<char, N> fixedName(std::string_view name) {
  std::array<char, N> out{};
  std::copy_n(name.begin(), std::min(name.size(), N - 1), out.begin());
  return out;
}

template <typename Record>
void append(std::vector<uint8_t>& out, const Record& record) {
  auto bytes = endian::bytesOf(record);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// A chunk: its header and body, padded to an even size.
void appendChunk(std::vector<uint8_t>& out, std::string_view id, std::span<const uint8_t> body) {
  RiffChunkHeader header{};
  std::copy_n(id.begin(), 4, header.id.begin());
  header.size.set(static_cast<uint32_t>(body.size()));
  append(out, header);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2) out.push_back(0);
}

// A LIST chunk of the form `type` around already-made chunks.
void appendList(std::vector<uint8_t>& out, std::string_view type,
                const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> body(type.begin(), type.end());
  body.insert(body.end(), chunks.begin(), chunks.end());
  appendChunk(out, "LIST", body);
}

// A zero-terminated string of even length.
std::vector<uint8_t> infoString(std::string_view text) {
  std::vector<uint8_t> out(
      text.begin(), text.begin() + static_cast<ptrdiff_t>(std::min<size_t>(text.size(), 255)));
  out.push_back(0);
  if (out.size() % 2) out.push_back(0);
  return out;
}

struct Hydra {
  std::vector<uint8_t> bags, modulators, generators;
  uint16_t bagCount = 0, modulatorCount = 0, generatorCount = 0;

  void addZone(const SoundFontZone& zone, uint16_t linkOperation) {
    SfBag bag{};
    bag.generatorIndex.set(generatorCount);
    bag.modulatorIndex.set(modulatorCount);
    append(bags, bag);
    ++bagCount;
    // keyRange, then velRange, then the rest in their order, the link last.
    std::vector<SoundFontGenerator> ordered;
    for (uint16_t first : {sfgen::kKeyRange, sfgen::kVelRange}) {
      for (const SoundFontGenerator& g : zone.generators) {
        if (g.operation == first) ordered.push_back(g);
      }
    }
    for (const SoundFontGenerator& g : zone.generators) {
      if (g.operation != sfgen::kKeyRange && g.operation != sfgen::kVelRange) ordered.push_back(g);
    }
    if (zone.link) ordered.push_back({linkOperation, static_cast<int16_t>(*zone.link)});
    for (const SoundFontGenerator& g : ordered) {
      SfGenerator record{};
      record.operation.set(g.operation);
      record.amount.set(static_cast<uint16_t>(g.amount));
      append(generators, record);
      ++generatorCount;
    }
    for (const SoundFontModulator& m : zone.modulators) {
      SfModulator record{};
      record.source.set(m.source);
      record.destination.set(m.destination);
      record.amount.set(static_cast<uint16_t>(m.amount));
      append(modulators, record);
      ++modulatorCount;
    }
  }
  // The terminal records that close each list.
  void close() {
    SfBag bag{};
    bag.generatorIndex.set(generatorCount);
    bag.modulatorIndex.set(modulatorCount);
    append(bags, bag);
    append(modulators, SfModulator{});
    append(generators, SfGenerator{});
  }
};

}  // namespace

SoundFontGenerator SoundFontGenerator::range(uint16_t operation, int low, int high) {
  const auto packed =
      static_cast<uint16_t>((std::clamp(high, 0, 127) << 8) | std::clamp(low, 0, 127));
  return {operation, static_cast<int16_t>(packed)};
}

std::vector<uint8_t> soundFontBytes(const SoundFont& font) {
  // INFO
  std::vector<uint8_t> info;
  std::array<uint8_t, 4> version{};
  endian::putLe16(version.data(), 2);
  endian::putLe16(version.data() + 2, 1);
  appendChunk(info, "ifil", version);
  appendChunk(info, "isng", infoString("EMU8000"));
  appendChunk(info, "INAM", infoString(font.name.empty() ? "tonarc" : font.name));
  appendChunk(info, "ISFT", infoString("tonarc"));

  // sdta: every sample's points, then 46 zero points.
  std::vector<uint8_t> points;
  std::vector<uint32_t> starts;
  for (const SoundFontSample& sample : font.samples) {
    starts.push_back(static_cast<uint32_t>(points.size() / 2));
    for (int16_t p : sample.points) {
      points.push_back(static_cast<uint8_t>(p));
      points.push_back(static_cast<uint8_t>(static_cast<uint16_t>(p) >> 8));
    }
    points.insert(points.end(), 2 * kSoundFontPadPoints, 0);
  }
  std::vector<uint8_t> sdta;
  appendChunk(sdta, "smpl", points);

  // pdta
  Hydra presetZones, instrumentZones;
  std::vector<uint8_t> phdr, inst, shdr;
  for (const SoundFontPreset& preset : font.presets) {
    SfPresetHeader header{};
    header.name = fixedName<20>(preset.name);
    header.preset.set(preset.program);
    header.bank.set(preset.bank);
    header.bagIndex.set(presetZones.bagCount);
    append(phdr, header);
    for (const SoundFontZone& zone : preset.zones) presetZones.addZone(zone, sfgen::kInstrument);
  }
  SfPresetHeader endOfPresets{};
  endOfPresets.name = fixedName<20>("EOP");
  endOfPresets.bagIndex.set(presetZones.bagCount);
  append(phdr, endOfPresets);
  presetZones.close();

  for (const SoundFontInstrument& instrument : font.instruments) {
    SfInstrumentHeader header{};
    header.name = fixedName<20>(instrument.name);
    header.bagIndex.set(instrumentZones.bagCount);
    append(inst, header);
    for (const SoundFontZone& zone : instrument.zones)
      instrumentZones.addZone(zone, sfgen::kSampleId);
  }
  SfInstrumentHeader endOfInstruments{};
  endOfInstruments.name = fixedName<20>("EOI");
  endOfInstruments.bagIndex.set(instrumentZones.bagCount);
  append(inst, endOfInstruments);
  instrumentZones.close();

  for (size_t s = 0; s < font.samples.size(); ++s) {
    const SoundFontSample& sample = font.samples[s];
    SfSampleHeader header{};
    header.name = fixedName<20>(sample.name);
    header.start.set(starts[s]);
    header.end.set(starts[s] + static_cast<uint32_t>(sample.points.size()));
    header.startLoop.set(starts[s] + sample.loopStart);
    header.endLoop.set(starts[s] + sample.loopEnd);
    header.sampleRate.set(sample.sampleRate);
    header.originalPitch = sample.rootKey;
    header.pitchCorrection = static_cast<uint8_t>(sample.correction);
    header.sampleType.set(1);
    append(shdr, header);
  }
  SfSampleHeader endOfSamples{};
  endOfSamples.name = fixedName<20>("EOS");
  append(shdr, endOfSamples);

  std::vector<uint8_t> pdta;
  appendChunk(pdta, "phdr", phdr);
  appendChunk(pdta, "pbag", presetZones.bags);
  appendChunk(pdta, "pmod", presetZones.modulators);
  appendChunk(pdta, "pgen", presetZones.generators);
  appendChunk(pdta, "inst", inst);
  appendChunk(pdta, "ibag", instrumentZones.bags);
  appendChunk(pdta, "imod", instrumentZones.modulators);
  appendChunk(pdta, "igen", instrumentZones.generators);
  appendChunk(pdta, "shdr", shdr);

  std::vector<uint8_t> form = {'s', 'f', 'b', 'k'};
  appendList(form, "INFO", info);
  appendList(form, "sdta", sdta);
  appendList(form, "pdta", pdta);
  std::vector<uint8_t> file;
  RiffChunkHeader riff{};
  std::copy_n("RIFF", 4, riff.id.begin());
  riff.size.set(static_cast<uint32_t>(form.size()));
  append(file, riff);
  file.insert(file.end(), form.begin(), form.end());
  return file;
}

}  // namespace tonarc
