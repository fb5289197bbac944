#pragma once
// Del without a screen: frees a tone slot and, for a main tone, its
// subtones, after moving the sample areas above it in its bank down over the
// gap it leaves, then writes the catalogue to match the blocks moved.

#include <cstdint>

#include "tones/tone_library.h"
#include "volume/volume.h"

namespace tonarc {

enum class DeleteChoice : uint8_t { Delete, Keep };

class DeleteQuestions : public CompactionNotices {
 public:
  // Asked for a tone that takes units only: one of no units has no samples to lose.
  virtual DeleteChoice confirmDelete(int slot) = 0;
  // movingToneData() before each tone moved (CompactionNotices).
};

struct DeleteReport {
  enum class Status : uint8_t {
    Deleted,            // catalogue written and flushed
    NotSoundDisk,       // nothing done
    NoTone,             // the slot is free; nothing done
    Kept,               // the user kept the tone; nothing done
    CompactionStopped,  // a block move stopped at `outcome`: the catalogue written matches the
                        // blocks moved, and the slot still covers the gap (not deleted yet)
    CatalogueFailed,    // the catalogue write-back or the flush (`outcome`)
  };
  Status status = Status::Deleted;
  SectorOutcome outcome;  // the transfer that stopped the compaction, or the write-back's
  int freedUnits = 0;     // the units the tone took; 0 frees the slot without a question
  int movedTones = 0;     // main tones moved down
  int zeroBlocks = 0;     // blocks moved as silence after Ignore

  bool done() const { return status == Status::Deleted; }
};

// A tone of no units only has its bank byte marked free; any other tone is
// deleted with its subtones and the compaction of its bank.
DeleteReport deleteToneWithCompaction(Volume& volume, int slot, DeleteQuestions& questions);

}  // namespace tonarc
