#pragma once
// Sample data from the disk to a WAVE file, one SampleBlock at a time: an
// exported tone, and the raw dump of both banks.

#include <cstdint>

#include "media/safe_file.h"
#include "volume/volume.h"
#include "wave/sample_conversion.h"

namespace tonarc {

enum class ExportMode : uint8_t {
  WholeArea,  // every sample of the tone's units
  OwnRange,   // the samples start ... end - 1
};

struct ExportPlan {
  int bank = 0;
  int firstUnit = 0;
  uint32_t first = 0;  // first sample address written, counted from the area's start
  uint32_t count = 0;  // samples written
  uint32_t loopStart = 0;  // counted from the first sample written
  uint32_t loopEnd = 0;
  uint32_t sampleRate = 30000;
  uint32_t dataBytes() const { return 2 * count; }
};

// What exporting the tone of `record` in `mode` writes. A range that runs
// past the bank is cut at the bank's end; one whose end is not above its
// start holds no samples; the loop points always lie within the samples.
ExportPlan planExport(const ToneRecord& record, ExportMode mode);

enum class ExportOutcome : uint8_t {
  Written,
  FileFailed,  // the file could not be written whole
  Cancelled,   // the user gave up waiting for the disk; the file is unfinished
};

// Writes header, samples and trailer; out takes its name when the caller
// commits it. A block that cannot be read is written as silence.
ExportOutcome exportTone(Volume& io, const ExportPlan& plan, SafeFile& out, PackedBlock ioBuffer,
                         PcmBlock workBuffer);

}  // namespace tonarc
