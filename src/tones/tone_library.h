#pragma once
// The tone library: copying a tone with its samples from one drive to the
// other, and deleting a tone with the compaction that keeps every sample bank
// packed from unit 0. Sample data moves one 9-sector block at a time through
// the shared buffers; the catalogue changes only in the drives' buffers, and
// the caller writes it back.

#include <cstdint>
#include <span>

#include "volume/disk_layout.h"
#include "volume/volume.h"

namespace tonarc {

// ---- Tone copy ----

enum class CopyMode : uint8_t {
  Whole,  // the tone's whole sample area, and its subtones
  Part,   // the samples from start to end only
};

enum class CopyProblem : uint8_t {
  None,
  EmptyRange,    // part mode, and end is not above start
  NoSampleData,  // nothing of the area lies inside a bank
};

struct CopyPlan {
  CopyMode mode = CopyMode::Whole;
  CopyProblem problem = CopyProblem::None;
  int sourceBank = 0;
  int firstUnit = 0;  // the first source unit
  int skip = 0;       // whole blocks of the first unit that are left out
  int shift = 0;      // bytes into a source block at which each target block begins
  int unitCount = 0;  // units written to the target; never runs past the bank
  // The tone address of the first sample copied: it becomes address 0.
  uint32_t firstSample = 0;
  // Samples from firstSample to the end of the source bank.
  uint32_t samplesInBank = 0;

  // The highest address the new tone may name: the last sample slot copied
  // that came from inside the source bank.
  uint32_t lastAddress() const;
};

// The plan for copying the tone in the given mode. unitCount is already
// limited to what lies in the bank; a problem leaves it 0.
CopyPlan planCopy(const ToneRecord& record, CopyMode mode);

// Where the copy goes on the target drive.
struct CopyTarget {
  int slot = 0;
  int bank = 0;
  int unit = 0;  // the bank's first free unit
};

// How a move of sample blocks ended: Done, or the transfer that stopped it
// (a read the user gave up, or any write that did not reach the disk), and
// how many source blocks were read as zeros because the user let a bad
// sector pass.
struct BlockMoveResult {
  SectorOutcome outcome;
  int zeroBlocks = 0;
  bool done() const { return outcome.done(); }
};

// Moves the plan's 4 x unitCount blocks from the source volume to the target.
// Source sectors past the bank's end are never read: they count as zeros.
BlockMoveResult copySampleBlocks(Volume& source, Volume& target, const CopyPlan& plan,
                                 const CopyTarget& to);

// Writes the copied tone into the target slot and, in whole mode, the source
// tone's subtones into free target slots, their addresses limited to the
// units copied. Returns the number of subtones placed.
int placeCopiedTone(const Volume& source, int sourceSlot, Volume& target, const CopyPlan& plan,
                    const CopyTarget& to);

// ---- Tone delete and compaction ----

// What the compaction tells the user while it works; the screen implements it.
class CompactionNotices {
 public:
  virtual ~CompactionNotices() = default;
  virtual void movingToneData() = 0;
};

// Moves main tone `moved`'s sample area down to `destinationUnit` of its
// bank, block by block from the lowest. On success moved's firstUnit (and
// its subtones') is the new one; when a transfer stops the move, the
// catalogue is left as it was.
BlockMoveResult moveToneArea(Volume& volume, int moved, int destinationUnit,
                             CompactionNotices& notices);

struct DeleteResult {
  BlockMoveResult move;  // how the compaction ended
  int movedTones = 0;    // main tones moved down
  // When the compaction stopped: the deleted tone's slot still holds a tone
  // that covers the gap (its units now hold samples of the tones moved), so
  // that the bank stays packed and a later delete finishes the work.
  bool slotKept = false;
  bool done() const { return move.done(); }
};

// Frees a tone slot: a subtone alone; a main tone with its subtones, after
// the areas above it in its bank have been moved down over the gap. Only the
// volume's buffers change in the catalogue, always to match the blocks moved.
DeleteResult deleteToneSlot(Volume& volume, int slot, CompactionNotices& notices);

}  // namespace tonarc
