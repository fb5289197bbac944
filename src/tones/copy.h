#pragma once
// C without a screen: a tone with its samples from one volume into a free
// slot of another, into the first free units of a bank there. The target's
// catalogue reaches its disk only after every sample block has.

#include <cstdint>
#include <optional>

#include "tones/answers.h"
#include "tones/tone_library.h"
#include "volume/volume.h"

namespace tonarc {

// The copy asks these in this order: the extent (a main tone only), the
// target bank (only when both banks have room), and whether to cut a tone
// that does not fit.
class CopyQuestions {
 public:
  virtual ~CopyQuestions() = default;
  virtual ExtentChoice chooseExtent() = 0;
  virtual BankChoice chooseBank(const MemoryCount& target) = 0;
  virtual CutChoice askCut(int unitsWanted, int unitsFree) = 0;

  // The sample blocks are about to move.
  virtual void copyingSamples() {}
};

enum class CopyQuestion : uint8_t { None, Extent, Bank, Cut };

struct CopyReport {
  enum class Status : uint8_t {
    Copied,             // samples and target catalogue written and flushed
    NoTone,             // the source slot is free; nothing done
    NotSoundDisk,       // source or target; nothing done
    TargetSlotNotFree,  // nothing done
    EmptyRange,         // a part whose end is not above its start; nothing done
    NoSampleData,       // nothing of the tone lies inside its bank; nothing done
    MemoryFull,         // no free unit in either target bank; nothing done
    Cancelled,          // at `cancelledAt`; nothing written
    SamplesFailed,      // a read given up or a write that did not reach the target (`outcome`);
                        // the target catalogue is as it was
    CatalogueFailed,    // the target catalogue write-back or the flush (`outcome`)
  };
  Status status = Status::Copied;
  CopyQuestion cancelledAt = CopyQuestion::None;
  SectorOutcome outcome;  // the transfer that failed
  CopyMode mode = CopyMode::Whole;
  CopyPlan plan;
  CopyTarget target;
  bool cut = false;
  int zeroBlocks = 0;      // source blocks read as silence after Ignore
  int subtonesPlaced = 0;  // whole mode: the source's subtones brought along

  bool done() const { return status == Status::Copied; }
};

// The first step alone: what the source slot offers, and in which mode it is
// copied (a subtone brings only its range; a main tone asks). A report with
// the mode chosen and status Copied goes on with copyToneSlot below.
CopyReport chooseCopyMode(const Volume& source, int sourceSlot, CopyQuestions& questions);

// The rest, in a mode already chosen.
CopyReport copyToneSlot(Volume& source, int sourceSlot, CopyMode mode, Volume& target,
                        int targetSlot, CopyQuestions& questions);

// Both steps.
CopyReport copyToneSlot(Volume& source, int sourceSlot, Volume& target, int targetSlot,
                        CopyQuestions& questions);

}  // namespace tonarc
