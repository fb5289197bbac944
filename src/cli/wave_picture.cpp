#include <cstdio>

#include "audio/loop_analysis.h"
#include "audio/tone_sound.h"
#include "cli/disk_summary.h"
#include "cli/sound_support.h"
#include "cli/table.h"
#include "cli/tone_support.h"
#include "ui/braille.h"

namespace tonarc::cli {

namespace {

constexpr int kWaveColumns = 64;
constexpr int kWaveRows = 8;
constexpr int kSeamColumns = 32;  // a sample to a dot column: 32 samples either side
constexpr int kSeamRows = 6;

void printPicture(std::ostream& out, const WavePicture& picture) {
  for (const std::string& row : picture.rows) out << row << '\n';
  std::string marks = picture.marks;
  while (!marks.empty() && marks.back() == ' ') marks.pop_back();
  out << marks << '\n';
}

}  // namespace

int printWavePicture(Session& session, Disk& disk, int slot) {
  std::optional<ToneWithSamples> tone = readToneWithSamples(session, disk, slot);
  if (!tone) return kFailed;
  const ToneSound sound = toneSoundOf(tone->record);
  const std::vector<int16_t>& samples = *tone->samples;
  const auto size = static_cast<uint32_t>(samples.size());
  const uint32_t end = std::min(sound.end, size);
  const uint32_t start = std::min(sound.start, end);
  std::ostream& out = session.out();
  out << emphasised(printable(disk.name()) + " " + slotText(disk.volume(), slot),
                    session.outIsTerminal())
      << ": start " << sound.start << ", loop " << sound.loop << ", end " << sound.end << ", "
      << loopModeText(tone->record.loopMode) << '\n';
  if (start >= end) {
    out << "  (no samples: the end is not above the start)\n";
    return kSucceeded;
  }
  const std::span<const int16_t> range(samples.data() + start, end - start);
  WaveMarks marks;
  marks.start = 0;
  marks.end = end - start;
  if (sound.loops() && sound.loop >= start && sound.loop < end) marks.loop = sound.loop - start;
  printPicture(out, drawWaveform(range, marks, kWaveColumns, kWaveRows));
  if (!sound.loops()) return kSucceeded;

  out << "loop seam: " << kSeamColumns << " samples before the end > < " << kSeamColumns
      << " from the loop point\n";
  const Seam seam = seamOf(samples, start, end, sound.loop, kSeamColumns);
  printPicture(out, drawSeam(seam.beforeEnd, seam.afterLoop, kSeamColumns, kSeamRows));
  if (auto error = seamError(samples, start, end, sound.loop)) {
    char line[96];
    std::snprintf(line, sizeof line, "seam error %.0f (value %.0f, slope %.0f)\n", error->total(),
                  error->value, error->slope);
    out << line;
  }
  return kSucceeded;
}

}  // namespace tonarc::cli
