// A tone file (".ton") as PC>>Roland finds it beside a WAVE file: read,
// placed into a slot by the import, shown and stepped in the tone editor,
// and written out again by an export.

#include "wave/tone_file.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "wave/tone_fields.h"
#include "wave/wave_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tonarc;
  std::array<uint8_t, kToneBlockBytes> block;
  block.fill(0xA5);
  const std::array<uint8_t, kToneBlockBytes> untouched = block;
  const std::span<const uint8_t> bytes(data, size);
  if (!readToneFile(bytes, block.data())) {
    if (block != untouched) std::abort();  // a refused file leaves the block alone
    return 0;
  }
  if (std::memcmp(block.data(), data + 6, kToneBlockBytes) != 0) std::abort();

  // Whatever the file holds, its own export gives the same block back.
  const auto file = makeToneFile(block.data());
  std::array<uint8_t, kToneBlockBytes> again{};
  if (!readToneFile(file, again.data()) || again != block) std::abort();
  (void)exportBaseName(block.data());

  for (const ToneField& field : kToneFields) {
    (void)formatField(block.data(), field);
    (void)fieldValue(block.data(), field);
  }

  ImportedTone tone;
  tone.slot = 3;
  tone.mainSlot = 3;
  tone.name = "FUZZ";
  tone.unitCount = 2;
  tone.samples = 4096;
  tone.loopStart = 100;
  tone.fromToneFile = true;
  fillImportedBlock(block.data(), tone);
  for (const ToneField& field : kToneFields) {
    for (int direction : {1, -1}) {
      std::array<uint8_t, kToneBlockBytes> stepped = block;
      stepField(stepped.data(), field, direction);
      (void)formatField(stepped.data(), field);
    }
  }
  return 0;
}
