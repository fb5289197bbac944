#include "instrument/patch_instrument.h"

#include <algorithm>
#include <bitset>

#include "terminal/cp437.h"
#include "tones/listing.h"

namespace tonarc {

namespace {

std::string patchName(const PatchRecord& record) {
  std::string name;
  for (char c : record.name) {
    const auto byte = static_cast<uint8_t>(c);
    name += byte >= 0x20 && byte < 0x7F ? c : ' ';
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

bool everyByteZero(const PatchRecord& record) {
  return std::all_of(record.name.begin(), record.name.end(), [](char c) { return c == 0; });
}

std::string keysText(int layer, int low, int high) {
  return "layer " + std::to_string(layer + 1) + " keys " + std::to_string(low) +
         (low == high ? "" : "-" + std::to_string(high));
}

}  // namespace

std::vector<int> patchesInUse(const Volume& volume) {
  std::vector<int> patches;
  for (int p = 0; p < kPatchCount; ++p) {
    const PatchRecord& record = volume.patchArea[p];
    if (everyByteZero(record)) continue;
    const PatchZones zones = zonesOf(record);
    if (std::any_of(zones.zones.begin(), zones.zones.end(),
                    [&](const Zone& z) { return holdsTone(volume, z.tone); })) {
      patches.push_back(p);
    }
  }
  return patches;
}

PatchInstrument patchInstrument(const Volume& volume, int number) {
  const PatchRecord& record = volume.patchArea[number];
  PatchInstrument instrument;
  instrument.name = patchName(record);
  instrument.patch = number;
  instrument.program = number;
  if (auto mode = keyModeOf(record.keyMode)) {
    instrument.mode = *mode;
  } else {
    instrument.leftOut.push_back("key mode " + std::to_string(record.keyMode) +
                                 " names no mode: played as Normal");
  }
  instrument.bendRange = std::min<int>(record.bendRange, 12);
  int transpose = 0;
  if (record.octaveShift <= 4) {
    transpose = 12 * (record.octaveShift - 2);
  } else {
    instrument.leftOut.push_back("octave shift " + std::to_string(record.octaveShift) +
                                 " is out of range: no shift");
  }
  const double patchDb = levelDb(record.level);
  const double detune = static_cast<int8_t>(record.detune);

  const PatchZones zones = zonesOf(record);
  for (const ForeignZone& f : zones.foreign) {
    const LayerVelocity play = layerVelocity(
        instrument.mode, f.layer, record.velocitySwitchThreshold, record.velocityMixRatio);
    if (!play.plays) continue;
    instrument.leftOut.push_back(keysText(f.layer, f.low, f.high) + " name tone value " +
                                 std::to_string(f.value) + ", no tone of the disk");
  }
  for (const Zone& z : zones.zones) {
    const LayerVelocity play = layerVelocity(
        instrument.mode, z.layer, record.velocitySwitchThreshold, record.velocityMixRatio);
    if (!play.plays) continue;
    if (!holdsTone(volume, z.tone)) {
      instrument.leftOut.push_back(keysText(z.layer, z.low, z.high) + " name slot " +
                                   std::to_string(z.tone + 1) + ", which holds no tone");
      continue;
    }
    InstrumentZone zone;
    zone.layer = z.layer;
    zone.lowKey = z.low;
    zone.highKey = z.high;
    zone.slot = z.tone;
    zone.velocity = play;
    zone.voice = voiceOf(volume.tone(z.tone));
    zone.tuneCents = zone.voice.tuneCents + (z.layer == 1 ? detune : 0.0);
    zone.volumeDb = zone.voice.volumeDb + patchDb;
    zone.transpose = transpose;
    instrument.zones.push_back(zone);
  }
  return instrument;
}

std::vector<PatchInstrument> toneInstruments(const Volume& volume) {
  std::vector<PatchInstrument> instruments;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    if (!holdsTone(volume, slot) || volume.tone(slot).entry.subtone != 0) continue;
    PatchInstrument instrument;
    std::string name(volume.tone(slot).entry.name.begin(), volume.tone(slot).entry.name.end());
    if (const size_t nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    instrument.name = utf8FromCp437(name);
    instrument.program = static_cast<int>(instruments.size());
    InstrumentZone zone;
    zone.lowKey = 0;
    zone.highKey = 127;
    zone.slot = slot;
    zone.voice = voiceOf(volume.tone(slot));
    zone.tuneCents = zone.voice.tuneCents;
    zone.volumeDb = zone.voice.volumeDb;
    instrument.zones.push_back(zone);
    instruments.push_back(std::move(instrument));
  }
  return instruments;
}

std::vector<int> slotsPlayed(const std::vector<PatchInstrument>& instruments) {
  std::bitset<kToneSlots> played;
  for (const PatchInstrument& instrument : instruments) {
    for (const InstrumentZone& zone : instrument.zones) played.set(zone.slot);
  }
  std::vector<int> slots;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    if (played[slot]) slots.push_back(slot);
  }
  return slots;
}

}  // namespace tonarc
