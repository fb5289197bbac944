#include "instrument/key_modes.h"

#include <algorithm>

namespace tonarc {

std::optional<PatchKeyMode> keyModeOf(uint8_t byte) {
  if (byte > static_cast<uint8_t>(PatchKeyMode::Unison)) return std::nullopt;
  return static_cast<PatchKeyMode>(byte);
}

std::string_view keyModeName(PatchKeyMode mode) {
  switch (mode) {
    case PatchKeyMode::Normal:
      return "Normal";
    case PatchKeyMode::VSwitch:
      return "V-Sw";
    case PatchKeyMode::XFade:
      return "X-Fade";
    case PatchKeyMode::VMix:
      return "V-Mix";
    case PatchKeyMode::Unison:
      return "Unison";
  }
  return "Normal";
}

LayerVelocity layerVelocity(PatchKeyMode mode, int layer, uint8_t threshold, uint8_t mixRatio) {
  LayerVelocity play;
  switch (mode) {
    case PatchKeyMode::Normal:
      play.plays = layer == 0;
      break;
    case PatchKeyMode::VSwitch:
      if (layer == 0) {
        play.highVelocity = threshold - 1;
        play.plays = threshold >= 1;
      } else {
        play.lowVelocity = threshold;
        play.plays = threshold <= 127;
      }
      break;
    case PatchKeyMode::XFade:
      play.fade = layer == 0 ? VelocityFade::Out : VelocityFade::In;
      break;
    case PatchKeyMode::VMix:
      if (layer == 1) play.velocityGain = std::min<int>(mixRatio, 127) / 127.0;
      break;
    case PatchKeyMode::Unison:
      break;
  }
  if (!play.plays) play.lowVelocity = play.highVelocity = 0;
  return play;
}

}  // namespace tonarc
