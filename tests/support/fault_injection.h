#pragma once
// Tables of faults for an operation over an image in memory: each of its
// reads and each of its writes failing in turn, counted on a run where none
// fails, and the checks every such run ends with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_blocks.h"
#include "volume/sector_io.h"

namespace tonarc::testing {

struct Fault {
  enum class Transfer { Read, Write };
  Transfer transfer = Transfer::Write;
  int k = 1;  // the k-th of its kind fails, counted from 1

  std::string label() const {
    return std::string(transfer == Transfer::Read ? "read " : "write ") + std::to_string(k);
  }
  void injectInto(MemoryBlocks& blocks) const {
    if (transfer == Transfer::Read) {
      blocks.failRead(k);
    } else {
      blocks.failWrite(k);
    }
  }
};

// The transfers one run of an operation made.
struct TransferCount {
  int reads = 0;
  int writes = 0;
};

inline TransferCount transfersOf(const MemoryBlocks& blocks) {
  return {blocks.reads, blocks.writes};
}

// Every read failing in turn, then every write.
inline std::vector<Fault> everyFault(TransferCount count) {
  std::vector<Fault> faults;
  for (int k = 1; k <= count.reads; ++k) faults.push_back({Fault::Transfer::Read, k});
  for (int k = 1; k <= count.writes; ++k) faults.push_back({Fault::Transfer::Write, k});
  return faults;
}

// The failure names the sector that failed, as the message shows it.
inline void expectNamesSector(const SectorOutcome& outcome) {
  EXPECT_FALSE(outcome.done());
  ASSERT_GE(outcome.sector, 0);
  EXPECT_EQ(outcome.describe().rfind("sector " + std::to_string(outcome.sector) + ": ", 0), 0u)
      << outcome.describe();
}

}  // namespace tonarc::testing
