#pragma once
// Volumes opened as the screen and the command line open them (identified,
// the tone areas read), over an image in memory or the fake floppy, with
// their transfer counts starting from there.

#include <memory>

#include "media/diskette_blocks.h"
#include "support/disk_builder.h"
#include "support/fake_diskette.h"
#include "support/memory_blocks.h"

namespace tonarc::testing {

inline void open(Volume& volume) {
  volume.identify();
  volume.readToneAreas();
}

inline MemoryVolume openMemory(DiskBuilder& disk, SectorPrompts& prompts) {
  MemoryVolume v(disk.bytes(), prompts);
  open(*v);
  v.blocks->reads = v.blocks->writes = v.blocks->flushes = 0;
  return v;
}

struct FloppyVolume {
  FakeDiskette floppy;
  std::unique_ptr<Volume> volume;

  FloppyVolume(DiskBuilder& disk, SectorPrompts& prompts) {
    floppy.disk = disk.bytes();
    volume = std::make_unique<Volume>(makeDisketteBlocks(floppy, "/dev/fd0"), prompts);
    open(*volume);
    floppy.reads = floppy.writes = 0;
    floppy.log.clear();
  }
  Volume& operator*() { return *volume; }
  Volume* operator->() { return volume.get(); }
};

}  // namespace tonarc::testing
