#include "tones/catalogue_commit.h"

namespace tonarc {

SectorOutcome commitCatalogue(Volume& volume, const CatalogueCopy& before) {
  SectorOutcome directory =
      volume.writeSectors(1, sectors::kToneDirectory, endian::bytesOf(volume.toneDirectory));
  SectorOutcome result = directory;
  if (directory.done()) {
    SectorOutcome area =
        volume.writeSectors(8, sectors::kToneParameterArea, endian::bytesOf(volume.toneArea));
    result = area.done() ? volume.flush() : area;
    if (!area.done()) {
      // Part of the area may have reached the disk: both parts go back to
      // what they were, as far as the disk takes them.
      if (volume.writeSectors(1, sectors::kToneDirectory, endian::bytesOf(before.directory)).done()) {
        volume.writeSectors(8, sectors::kToneParameterArea, endian::bytesOf(before.toneArea));
      }
      volume.flush();
    }
  }
  if (!result.done()) rereadCatalogue(volume, before);
  return result;
}

SectorOutcome rereadCatalogue(Volume& volume, const CatalogueCopy& fallback) {
  SectorOutcome area =
      volume.readSectors(8, sectors::kToneParameterArea, endian::bytesOf(volume.toneArea));
  if (!area.done()) volume.toneArea = fallback.toneArea;
  SectorOutcome directory =
      volume.readSectors(1, sectors::kToneDirectory, endian::bytesOf(volume.toneDirectory));
  if (!directory.done()) volume.toneDirectory = fallback.directory;
  return area.done() ? directory : area;
}

}  // namespace tonarc
