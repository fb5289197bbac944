#pragma once
// Figures of sound against what it should be: the signal-to-noise ratio of a
// sine against the ideal sine, the phase jump of a looped sine where its end
// goes on into its start, and the step across a loop's seam against the
// sound's usual step from one sample to the next.

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace tonarc::testing {

// The sine a cos(wn) + b sin(wn) of angular frequency w (radians a sample)
// closest to x[from, to) in the least-squares sense, its time n counted from
// `firstTime` at x[from]. No offset is fitted: one in the samples is error.
struct SineFit {
  double a = 0, b = 0;
  double amplitude() const { return std::hypot(a, b); }
  double at(double n, double w) const { return a * std::cos(w * n) + b * std::sin(w * n); }
  // Of the sine as A sin(wn + phase), in degrees.
  double phaseDegrees() const { return std::atan2(a, b) * 180 / M_PI; }
};

template <typename Sample>
SineFit fitSine(std::span<const Sample> x, size_t from, size_t to, double w, double firstTime) {
  double cc = 0, cs = 0, ss = 0, xc = 0, xs = 0;
  for (size_t i = from; i < to; ++i) {
    const double n = firstTime + static_cast<double>(i - from);
    const double c = std::cos(w * n), s = std::sin(w * n), v = static_cast<double>(x[i]);
    cc += c * c, cs += c * s, ss += s * s, xc += v * c, xs += v * s;
  }
  const double det = cc * ss - cs * cs;
  if (det == 0) return {};
  return {(xc * ss - xs * cs) / det, (xs * cc - xc * cs) / det};
}

// Decibels of the sine that fits x[from, to) best over what is left of the
// samples without it.
template <typename Sample>
double sineSnrDb(std::span<const Sample> x, size_t from, size_t to, double w) {
  const SineFit fit = fitSine(x, from, to, w, static_cast<double>(from));
  double signal = 0, noise = 0;
  for (size_t i = from; i < to; ++i) {
    const double ideal = fit.at(static_cast<double>(i), w);
    const double error = static_cast<double>(x[i]) - ideal;
    signal += ideal * ideal;
    noise += error * error;
  }
  return noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
}

// The jump in degrees of a looped sine where playback goes from the loop's
// last sample x[loopEnd - 1] on to x[loopStart]: the phase of the `window`
// samples from the loop's start, taken as if they came right after its end,
// less that of the `window` samples before the end. 0 for a loop without
// a seam; within -180 to 180.
template <typename Sample>
double loopPhaseJumpDegrees(std::span<const Sample> x, size_t loopStart, size_t loopEnd, double w,
                            size_t window) {
  const double end = static_cast<double>(loopEnd);
  const SineFit before =
      fitSine(x, loopEnd - window, loopEnd, w, end - static_cast<double>(window));
  const SineFit after = fitSine(x, loopStart, loopStart + window, w, end);
  return std::remainder(after.phaseDegrees() - before.phaseDegrees(), 360.0);
}

// The root mean square of the steps from each sample to the next.
template <typename Sample>
double rmsStep(std::span<const Sample> x) {
  double sum = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    const double step = static_cast<double>(x[i]) - static_cast<double>(x[i - 1]);
    sum += step * step;
  }
  return x.size() < 2 ? 0 : std::sqrt(sum / static_cast<double>(x.size() - 1));
}

// The step across a loop's seam, from x[last] (the loop's last sample) to
// x[first] (its first), in decibels over the sound's RMS step: near 0 for a
// seamless loop, as any other step of the sound is.
template <typename Sample>
double junctionStepDb(std::span<const Sample> x, size_t first, size_t last) {
  const double step = static_cast<double>(x[first]) - static_cast<double>(x[last]);
  return 20 * std::log10(std::abs(step) / rmsStep(x));
}

}  // namespace tonarc::testing
