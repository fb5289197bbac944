// A WAVE file as PC>>Roland reads it: the RIFF walk for format, data and
// loop, the sizing of the tone, and the conversion of the first frames to
// 16-bit PCM, in place and from a stride, as the import stream does.

#include "wave/wave_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "wave/wave_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tonarc;
  const std::span<const uint8_t> bytes(data, size);
  const WaveReadResult result = parseWaveInfo(bytes);
  const auto* info = std::get_if<WaveInfo>(&result);
  if (!info) {
    if (std::get<WaveError>(result).message.empty()) std::abort();
    return 0;
  }
  // The frames counted are frames the file holds.
  if (info->frameBytes == 0 || info->channels == 0 || info->dataOffset > size ||
      info->frames > (size - info->dataOffset) / info->frameBytes) {
    std::abort();
  }
  const ImportSizing sizing = sizeForImport(*info);
  if (sizing.size > sizing.fileSize) std::abort();

  const size_t frames = static_cast<size_t>(std::min<uint64_t>(info->frames, 4096));
  const size_t frameBytes = info->frameBytes;
  const std::span<const uint8_t> samples = bytes.subspan(info->dataOffset, frames * frameBytes);
  std::vector<uint8_t> pcm(2 * frames);
  convertFramesTo(*info, samples, frameBytes, pcm, frames);
  if (frameBytes <= 2) {
    std::vector<uint8_t> region(samples.begin(), samples.end());
    region.resize(std::max(region.size(), 2 * frames));
    convertFrames(*info, region, frames);
    if (!std::equal(pcm.begin(), pcm.end(), region.begin())) std::abort();
  }
  return 0;
}
