// A tone file (".ton") as PC>>Roland finds it beside a WAVE file: read,
// placed into a slot by the import, shown and stepped in the tone editor,
// and written out again by an export.

#include "wave/tone_file.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "volume/tone_fields.h"
#include "wave/wave_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tonarc;
  std::array<uint8_t, kToneBlockBytes> block;
  block.fill(0xA5);
  ToneRecord& record = endian::recordAt<ToneRecord>(block);
  const std::array<uint8_t, kToneBlockBytes> untouched = block;
  const std::span<const uint8_t> bytes(data, size);
  if (!readToneFile(bytes, record)) {
    if (block != untouched) std::abort();  // a refused file leaves the block alone
    return 0;
  }
  if (std::memcmp(block.data(), data + 6, kToneBlockBytes) != 0) std::abort();

  // Whatever the file holds, its own export gives the same block back.
  const auto file = makeToneFile(record);
  std::array<uint8_t, kToneBlockBytes> again{};
  if (!readToneFile(file, endian::recordAt<ToneRecord>(again)) || again != block) std::abort();
  (void)exportBaseName(record.entry.name);

  for (const ToneField& field : kToneFields) {
    (void)formatField(record, field);
    (void)fieldValue(record, field);
  }

  ImportedTone tone;
  tone.slot = 3;
  tone.mainSlot = 3;
  tone.name = "FUZZ";
  tone.unitCount = 2;
  tone.samples = 4096;
  tone.loopStart = 100;
  tone.fromToneFile = true;
  fillImportedBlock(record, tone);
  for (const ToneField& field : kToneFields) {
    for (int direction : {1, -1}) {
      ToneRecord stepped = record;
      stepField(stepped, field, direction);
      (void)formatField(stepped, field);
    }
  }
  return 0;
}
