#pragma once
// The tone library: copying a tone with its samples from one drive to the
// other, and deleting a tone with the compaction that keeps every sample bank
// packed from unit 0. Sample data moves one 9-sector block at a time through
// the shared buffers; the catalogue changes only in the drives' buffers, and
// the caller writes it back.

#include <cstdint>
#include <span>

#include "volume/disk_layout.h"
#include "volume/drive.h"
#include "volume/sector_io.h"

namespace tonarc {

constexpr int kWorkBufferBytes = 6144;

// The two shared transfer buffers a move borrows.
struct SampleBuffers {
  std::span<uint8_t, kBlockBytes> io;
  std::span<uint8_t, kWorkBufferBytes> work;
};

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

// The plan for copying the tone block in the given mode. unitCount is already
// limited to what lies in the bank; a problem leaves it 0.
CopyPlan planCopy(const uint8_t* block, CopyMode mode);

// Where the copy goes on the target drive.
struct CopyTarget {
  int slot = 0;
  int bank = 0;
  int unit = 0;  // the bank's first free unit
};

// Moves the plan's 4 x unitCount blocks from the source drive to the target,
// pointing the ActiveDrive at the drive of each transfer and back at the end.
// Source sectors past the bank's end are never read: they count as zeros.
// False when the user cancelled a transfer at its prompt: the copy stops
// there. A bad sector the user let pass is copied as it was read.
bool copySampleBlocks(Drives& drives, SectorIO& io, DriveRecord& source, DriveRecord& target,
                      const CopyPlan& plan, const CopyTarget& to, SampleBuffers buffers);

// Writes the copied tone into the target slot and, in whole mode, the source
// tone's subtones into free target slots, their addresses limited to the
// units copied. Returns the number of subtones placed.
int placeCopiedTone(const DriveRecord& source, int sourceSlot, DriveRecord& target,
                    const CopyPlan& plan, const CopyTarget& to);

// ---- Tone delete and compaction ----

// What the compaction tells the user while it works; the screen implements it.
class CompactionNotices {
 public:
  virtual ~CompactionNotices() = default;
  virtual void movingToneData() = 0;
};

// Moves main tone `moved`'s sample area down to the unit that follows
// `reference`'s area, block by block from the lowest, within the bank; sets
// and returns moved's new firstUnit. The drive must be the ActiveDrive.
int moveToneArea(SectorIO& io, DriveRecord& drive, int reference, int moved,
                 std::span<uint8_t, kBlockBytes> buffer, CompactionNotices& notices);

// Frees a tone slot of the ActiveDrive: a subtone alone; a main tone with its
// subtones, after the areas above it in its bank have been moved down over
// the gap. Only the drive's buffers change in the catalogue.
void deleteToneSlot(SectorIO& io, DriveRecord& drive, int slot,
                    std::span<uint8_t, kBlockBytes> buffer, CompactionNotices& notices);

}  // namespace tonarc
