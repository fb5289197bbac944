#pragma once
// Writing a volume's tone catalogue (the tone directory and the tone
// parameter area) back after an operation changed it in the buffers, so that
// the disk never keeps the directory of one catalogue beside the tone blocks
// of another, and the buffers end as the disk is.

#include "volume/volume.h"

namespace tonarc {

// The catalogue buffers of a volume at one moment, to put back or to fall
// back on.
struct CatalogueCopy {
  ToneDirectory directory{};
  ToneArea toneArea{};

  static CatalogueCopy of(const Volume& volume) { return {volume.toneDirectory, volume.toneArea}; }
  void restore(Volume& volume) const {
    volume.toneDirectory = directory;
    volume.toneArea = toneArea;
  }
};

// Writes the buffers' catalogue (directory first, then the tone area) and
// flushes the volume. The first transfer that does not end Done is the
// result. When the tone area fails after the directory got through, `before`
// (what the disk held) is written back over both, so that directory and tone
// blocks stay of one catalogue. After any failure the buffers are read again
// (rereadCatalogue, falling back on `before`).
SectorOutcome commitCatalogue(Volume& volume, const CatalogueCopy& before);

// Reads the tone area and the directory into the buffers again, so that they
// hold what the disk holds. A part that cannot be read takes `fallback`'s
// copy, never zeros or what a failed read left: the next write-back would put
// that on the disk. The first read that did not end Done is the result.
SectorOutcome rereadCatalogue(Volume& volume, const CatalogueCopy& fallback);

}  // namespace tonarc
