#include "instrument/tone_voice.h"

#include <algorithm>
#include <cmath>

namespace tonarc {

namespace {

// Seconds a segment of `rate` takes to sweep the whole level range.
double sweepSeconds(int rate) {
  const double r = std::clamp(rate, 1, 127);
  return 20.0 * std::pow(0.001 / 20.0, (r - 1) / 126.0);
}

double segmentSeconds(int fromLevel, int toLevel, int rate) {
  return sweepSeconds(rate) * std::abs(toLevel - fromLevel) / 127.0;
}

std::optional<AmpEnvelope> envelopeOf(const ToneVoiceRecord& voice) {
  const int sustain = voice.tvaSustainPoint;
  const int end = voice.tvaEndPoint;
  if (sustain > 7 || end > 7 || end < sustain) return std::nullopt;
  for (const EnvelopePoint& point : voice.tvaEnvelope) {
    if (point.level > 127 || point.rate > 127) return std::nullopt;
  }
  AmpEnvelope envelope;
  const auto& points = voice.tvaEnvelope;
  envelope.attackSeconds = segmentSeconds(0, points[0].level, points[0].rate);
  for (int p = 1; p <= sustain; ++p) {
    envelope.decaySeconds += segmentSeconds(points[p - 1].level, points[p].level, points[p].rate);
  }
  // The sustain is taken as a share of the envelope's peak before it.
  int peak = 0;
  for (int p = 0; p <= sustain; ++p) peak = std::max<int>(peak, points[p].level);
  envelope.sustain = peak == 0 ? 0.0 : points[sustain].level / static_cast<double>(peak);
  for (int p = sustain + 1; p <= end; ++p) {
    envelope.releaseSeconds += segmentSeconds(points[p - 1].level, points[p].level, points[p].rate);
  }
  return envelope;
}

}  // namespace

double levelDb(int level) {
  if (level <= 0) return -144.0;
  return 20.0 * std::log10(std::min(level, 127) / 127.0);
}

ToneVoice voiceOf(const ToneRecord& record) {
  const ToneVoiceRecord& voice = voiceRecordOf(record);
  ToneVoice result;
  result.rootKey = std::min<int>(record.entry.origTone, 127);
  result.tuneCents = static_cast<int8_t>(voice.fineTune) * 50.0 / 64.0;
  result.volumeDb = levelDb(voice.level);
  result.pitchFollow = voice.pitchFollow != 0;
  result.loop = static_cast<ToneLoop>(voice.loopMode & 3);
  result.envelope = envelopeOf(voice);
  if (voice.tvfSwitch == 1 && voice.tvfCutoff < 127) {
    result.filter = ToneFilter{20.0 * std::pow(1000.0, voice.tvfCutoff / 127.0),
                               std::min<int>(voice.tvfResonance, 127) * 24.0 / 127.0};
  }
  return result;
}

}  // namespace tonarc
