// A WAVE file as PC>>Roland reads it before the sound-file library takes the
// samples: the RIFF walk for format, data and loop, and the sizing of the
// tone from what the walk found.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "wave/wave_import.h"
#include "wave/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tonarc;
  const WaveReadResult result = parseWaveInfo(std::span<const uint8_t>(data, size));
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
  return 0;
}
