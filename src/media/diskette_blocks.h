#pragma once
// The floppy drive as a block source: runs of logical sectors split into the
// per-track requests the diskette service takes.

#include <memory>
#include <string>

#include "media/block_source.h"
#include "media/diskette.h"

namespace tonarc {

// Logical sector (0-1439) to cylinder, head and 1-based sector.
constexpr Chs chsOfLogicalSector(int logical) {
  int track = logical / geometry::kSectorsPerTrack;
  return {track / geometry::kHeads, track % geometry::kHeads,
          logical % geometry::kSectorsPerTrack + 1};
}

// The source borrows the drive: it must outlive the source. name is what the
// user knows the drive by ("/dev/fd0").
std::unique_ptr<BlockSource> makeDisketteBlocks(Diskette& diskette, std::string name);

}  // namespace tonarc
