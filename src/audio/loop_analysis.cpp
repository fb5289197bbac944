#include "audio/loop_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tonarc {

namespace {

// The end, kept within the samples there are.
uint32_t endWithin(std::span<const int16_t> samples, uint32_t end) {
  return std::min<uint32_t>(end, static_cast<uint32_t>(samples.size()));
}

bool crossesAt(std::span<const int16_t> s, uint32_t i, Slope slope) {
  return slope == Slope::Rising ? s[i - 1] < 0 && s[i] >= 0 : s[i - 1] > 0 && s[i] <= 0;
}

}  // namespace

Seam seamOf(std::span<const int16_t> samples, uint32_t start, uint32_t end, uint32_t loop,
            size_t count) {
  Seam seam;
  end = endWithin(samples, end);
  if (start >= end) return seam;
  loop = std::clamp(loop, start, end - 1);
  const uint32_t from = end - static_cast<uint32_t>(std::min<size_t>(count, end - start));
  seam.beforeEnd.assign(samples.begin() + from, samples.begin() + end);
  const uint32_t to = loop + static_cast<uint32_t>(std::min<size_t>(count, end - loop));
  seam.afterLoop.assign(samples.begin() + loop, samples.begin() + to);
  return seam;
}

std::optional<SeamError> seamError(std::span<const int16_t> samples, uint32_t start, uint32_t end,
                                   uint32_t loop, uint32_t stretch) {
  end = endWithin(samples, end);
  if (stretch == 0 || loop >= end || loop < start + stretch + 1 || end < start + stretch + 1) {
    return std::nullopt;
  }
  double value = 0.0;
  double slope = 0.0;
  for (uint32_t k = 1; k <= stretch; ++k) {
    const double e = samples[end - k];
    const double l = samples[loop - k];
    const double dv = e - l;
    const double ds = (e - samples[end - k - 1]) - (l - samples[loop - k - 1]);
    value += dv * dv;
    slope += ds * ds;
  }
  return SeamError{std::sqrt(value / stretch), std::sqrt(slope / stretch)};
}

Slope slopeAtEnd(std::span<const int16_t> samples, uint32_t start, uint32_t end) {
  end = endWithin(samples, end);
  for (uint32_t i = end; i > start + 1; --i) {
    if (samples[i - 1] != samples[i - 2]) {
      return samples[i - 1] > samples[i - 2] ? Slope::Rising : Slope::Falling;
    }
  }
  return Slope::Rising;
}

std::optional<uint32_t> zeroCrossingNear(std::span<const int16_t> samples, uint32_t start,
                                         uint32_t end, uint32_t near, Slope slope) {
  end = endWithin(samples, end);
  if (end < start + 3) return std::nullopt;
  const uint32_t lo = start + 1;
  const uint32_t hi = end - 2;
  near = std::clamp(near, lo, hi);
  for (uint32_t d = 0; near >= lo + d || near + d <= hi; ++d) {
    if (near >= lo + d && crossesAt(samples, near - d, slope)) return near - d;
    if (near + d <= hi && crossesAt(samples, near + d, slope)) return near + d;
  }
  return std::nullopt;
}

std::optional<uint32_t> snapLoopToZeroCrossing(std::span<const int16_t> samples, uint32_t start,
                                               uint32_t end, uint32_t loop) {
  return zeroCrossingNear(samples, start, end, loop, slopeAtEnd(samples, start, end));
}

std::optional<FoundLoop> findLoop(std::span<const int16_t> samples, uint32_t start, uint32_t end,
                                  uint32_t near, const LoopSearch& search) {
  end = endWithin(samples, end);
  const uint64_t earliest = std::max<uint64_t>(
      {uint64_t{start} + search.stretch + 1, end > search.window ? end - search.window : 0});
  if (end < search.shortest || end - search.shortest < earliest) return std::nullopt;
  const uint32_t latest = end - search.shortest;
  std::optional<FoundLoop> best;
  auto distance = [near](uint32_t l) { return l > near ? l - near : near - l; };
  for (auto loop = static_cast<uint32_t>(earliest); loop <= latest; ++loop) {
    const std::optional<SeamError> error = seamError(samples, start, end, loop, search.stretch);
    if (!error) continue;
    if (!best || error->total() < best->error.total() ||
        (error->total() == best->error.total() && distance(loop) < distance(best->loop))) {
      best = FoundLoop{loop, *error};
    }
  }
  return best;
}

}  // namespace tonarc
