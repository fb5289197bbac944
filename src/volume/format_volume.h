#pragma once
// Formatting: a disk or image becomes an empty W-30 Sound & Song disk. Only
// the catalogue sectors (0-143) are written; the sample banks keep whatever
// they held, as the instrument's own format leaves them.

#include <cstdint>
#include <vector>

#include "volume/volume.h"

namespace tonarc {

// Told after every run of sectors written, so a face can show how far it is.
class FormatProgress {
 public:
  virtual ~FormatProgress() = default;
  virtual void sectorsWritten(int done, int total) = 0;
};

struct FormatResult {
  // Done, or the first write that did not get through (whatever the user
  // answered at its question), or a flush that failed.
  SectorOutcome outcome;
  // Some sector reached the disk before the format stopped: the disk is no
  // longer what it was, and whoever shows it must read it again.
  bool diskChanged = false;
  bool done() const { return outcome.done(); }
};

// Writes the blank catalogue a track at a time: sectors 0-134 (header, song
// volume, patches, memo area), then the 32 free slots (the directory first,
// then the parameter area, as the tone commands write them back), then the
// memo. Stops at the first write that does not end Done, and then discards
// what the source still holds of it (an image file: all of it); ends with a
// flush.
// The volume's catalogue buffers are not touched: the caller reads the disk
// back.
FormatResult formatVolume(Volume& volume, FormatProgress& progress);

// The 737,280 bytes of an image of a newly formatted disk: the catalogue
// formatVolume writes, the sample banks zeros.
std::vector<uint8_t> blankImage();

// The sectors formatVolume writes, for progress totals: 0-134, the tone
// area and directory, and the memo once more.
constexpr int kFormatSectors = 145;

}  // namespace tonarc
