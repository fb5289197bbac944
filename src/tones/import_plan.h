#pragma once
// The plan of an import of many files before the disk is touched: every
// file sized as the import will size it, the files grouped into main tones
// (one group, or a group each), and a bank for each group on the room the
// groups before it leave. The face asks for nothing here: it gives the
// choices (the bank wanted, whether a cut is allowed) and shows the plan or
// what stands in its way.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tones/import.h"
#include "volume/catalogue.h"

namespace tonarc {

// The PCM bytes a file takes as the import takes it; or why it cannot be.
// Where `opened` is given, it takes the file, open at its first frame, for
// the import to write from (ImportQuestions::takeOpenedFile).
std::variant<uint64_t, ImportFileProblem> importedSize(const std::filesystem::path& file,
                                                       RateChoice rate, ChannelChoice channels,
                                                       std::shared_ptr<SoundFile>* opened = nullptr);

// The files of one main tone: the first the main tone, the others its subtones.
struct ImportGroup {
  std::vector<std::filesystem::path> files;
  std::vector<uint64_t> sizes;  // as importedSize gives them
};

// All the files one group, or each a group of its own.
std::vector<ImportGroup> groupImport(const std::vector<std::filesystem::path>& files,
                                     const std::vector<uint64_t>& sizes, bool eachItsOwn);

// The units the sizes take packed into one bank, as the import packs them;
// none when they do not fit in freeUnits.
std::optional<int> unitsFor(const std::vector<uint64_t>& sizes, int freeUnits);

// Why a group has no bank.
struct BankProblem {
  enum class Kind : uint8_t {
    NoFreeUnit,  // both banks are full
    BankFull,    // the bank asked for is full
    TooBig,      // the group fits in no bank (or not in the one asked for), and no cut is allowed
  };
  Kind kind = Kind::TooBig;
  size_t group = 0;       // which group
  std::optional<int> bank;  // the bank asked for
  int wantedUnits = 0;    // what the group takes in an empty bank; more than a bank has: kUnitsPerBank + 1
  int freeA = 0;
  int freeB = 0;
  bool fitsOtherBank = false;  // in the bank not asked for
};

// The bank (0 A, 1 B) of each group: the bank asked for, else the first the
// group fits in; where it fits in none and a cut is allowed, the bank asked
// for or else the roomier one.
std::variant<std::vector<int>, BankProblem> planBanks(const std::vector<ImportGroup>& groups,
                                                      MemoryCount memory,
                                                      std::optional<int> bankAskedFor,
                                                      bool cutAllowed);

}  // namespace tonarc
