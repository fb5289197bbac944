#pragma once
// Where a loop joins: the samples either side of its seam, how far the
// joint is from seamless, the zero crossings a loop point can be moved to,
// and the loop point within reach of the end that joins best.
//
// A forward loop plays sample end - 1 and then the loop point, where the
// samples themselves play loop - 1 and then loop. The seam is seamless
// when the samples before the end are the ones before the loop point: the
// wave then goes on across it as it does through the loop point.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tonarc {

// The samples just before the end and the samples from the loop point on,
// at most `count` of each, within start ... end.
struct Seam {
  std::vector<int16_t> beforeEnd;
  std::vector<int16_t> afterLoop;
};
Seam seamOf(std::span<const int16_t> samples, uint32_t start, uint32_t end, uint32_t loop,
            size_t count);

// Samples compared either side of a seam.
constexpr uint32_t kSeamStretch = 32;

// How far a loop point is from seamless, over `stretch` samples before the
// end and before the loop point: the root mean square of the differences
// in value and in slope (the step from the sample before), in sample units.
struct SeamError {
  double value = 0.0;
  double slope = 0.0;
  double total() const { return value + slope; }
};
// The loop point needs `stretch` + 1 samples before it within start ... end;
// nullopt otherwise.
std::optional<SeamError> seamError(std::span<const int16_t> samples, uint32_t start, uint32_t end,
                                   uint32_t loop, uint32_t stretch = kSeamStretch);

enum class Slope : int8_t { Falling = -1, Rising = 1 };

// Whether the wave rises or falls into the end: the last step between
// start and end that changes the value; rising where none does.
Slope slopeAtEnd(std::span<const int16_t> samples, uint32_t start, uint32_t end);

// The zero crossing of that slope nearest `near` (the lower of two as
// near), as the sample just past it: s[i - 1] < 0 <= s[i] rising,
// s[i - 1] > 0 >= s[i] falling; i within start + 1 ... end - 2, so that a
// loop of two samples at least is left. nullopt where there is none.
std::optional<uint32_t> zeroCrossingNear(std::span<const int16_t> samples, uint32_t start,
                                         uint32_t end, uint32_t near, Slope slope);
// The loop point moved to the nearest zero crossing of the slope the wave
// has into the end.
std::optional<uint32_t> snapLoopToZeroCrossing(std::span<const int16_t> samples, uint32_t start,
                                               uint32_t end, uint32_t loop);

struct LoopSearch {
  uint32_t window = 16384;  // the loop points looked at: this many samples before the end
  uint32_t shortest = 32;   // the shortest loop taken
  uint32_t stretch = kSeamStretch;
};
struct FoundLoop {
  uint32_t loop = 0;
  SeamError error;
};
// The loop point within the window before the end with the least seam
// error; of equal ones, the nearest to `near`. nullopt where the range
// leaves no loop point to try.
std::optional<FoundLoop> findLoop(std::span<const int16_t> samples, uint32_t start, uint32_t end,
                                  uint32_t near, const LoopSearch& search = {});

}  // namespace tonarc
