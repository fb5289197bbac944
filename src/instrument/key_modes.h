#pragma once
// How a patch's key mode plays its two layers, as velocity ranges and
// velocity fades that SFZ and SF2 can state.

#include <cstdint>
#include <optional>
#include <string_view>

#include "volume/catalogue_records.h"

namespace tonarc {

// The mode a record's key mode byte names; none for a byte above 4.
std::optional<PatchKeyMode> keyModeOf(uint8_t byte);
// "Normal", "V-Sw", "X-Fade", "V-Mix", "Unison".
std::string_view keyModeName(PatchKeyMode mode);

enum class VelocityFade : uint8_t {
  None,
  Out,  // full at the lowest velocity, silent at the highest
  In,   // silent at the lowest velocity, full at the highest
};

// What one layer plays in a key mode.
struct LayerVelocity {
  bool plays = true;
  int lowVelocity = 0;  // both ends in, 0-127
  int highVelocity = 127;
  VelocityFade fade = VelocityFade::None;
  // V-Mix's second layer: its level grows with velocity from silence up to
  // this share of full level at 127 (the mix ratio over 127).
  std::optional<double> velocityGain;
  bool operator==(const LayerVelocity&) const = default;
};

// Layer 0 or 1 of a patch in `mode`: Normal plays layer 1 alone; V-Sw
// layer 1 below the threshold and layer 2 from it; X-Fade layer 1 fading
// out and layer 2 fading in with velocity; V-Mix layer 1, with layer 2
// added as velocity grows, by the mix ratio; Unison both.
LayerVelocity layerVelocity(PatchKeyMode mode, int layer, uint8_t threshold, uint8_t mixRatio);

}  // namespace tonarc
