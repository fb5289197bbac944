#pragma once
// A patch of a disk as an instrument for a software sampler: its zones with
// the velocities its key mode gives each layer, and each zone's tone voice
// with the patch's level, detune and octave shift. Both the SFZ and the SF2
// writers take it.

#include <string>
#include <vector>

#include "instrument/key_modes.h"
#include "instrument/tone_voice.h"
#include "instrument/zones.h"
#include "volume/volume.h"

namespace tonarc {

struct InstrumentZone {
  int layer = 0;
  int lowKey = 0;
  int highKey = 0;
  int slot = 0;
  LayerVelocity velocity;
  ToneVoice voice;
  double tuneCents = 0;  // the tone's fine tune, and the detune on layer 2
  double volumeDb = 0;   // the tone's level and the patch's
  int transpose = 0;     // the octave shift, in semitones
};

struct PatchInstrument {
  std::string name;  // UTF-8, trailing blanks dropped; "" for none
  int patch = -1;    // 0-15; -1 for a tone's own instrument
  int program = 0;   // its place in an SF2 bank
  PatchKeyMode mode = PatchKeyMode::Normal;
  int bendRange = 2;  // semitones
  std::vector<InstrumentZone> zones;
  // What the instrument leaves out, in words: keys that name no tone of
  // the disk, a key mode byte that names no mode, ...
  std::vector<std::string> leftOut;
};

// Patches the instrument wrote (a name not all NUL bytes) whose keys name
// at least one tone of the disk: the default of patch-out.
std::vector<int> patchesInUse(const Volume& volume);

// Patch `number` (0-15) of the volume's patch area.
PatchInstrument patchInstrument(const Volume& volume, int number);

// One instrument for each main tone of the disk over the whole keyboard,
// for a disk without patches in use.
std::vector<PatchInstrument> toneInstruments(const Volume& volume);

// The slots the instruments play, each once, in slot order.
std::vector<int> slotsPlayed(const std::vector<PatchInstrument>& instruments);

}  // namespace tonarc
