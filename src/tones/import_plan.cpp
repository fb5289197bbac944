#include "tones/import_plan.h"

#include <algorithm>

namespace tonarc {

std::variant<uint64_t, ImportFileProblem> importedSize(const std::filesystem::path& file,
                                                       RateChoice rate, ChannelChoice channels,
                                                       std::shared_ptr<SoundFile>* opened) {
  auto sound = openImportFile(file);
  if (auto* problem = std::get_if<ImportFileProblem>(&sound)) return std::move(*problem);
  SoundFile& open = std::get<SoundFile>(sound);
  const ImportOptions options = importOptionsFor(open.info(), rate, channels);
  const uint64_t size = sizeForImport(open.info(), options).size;
  if (size == 0) {
    ImportFileProblem problem;
    problem.kind = ImportFileProblem::Kind::NoSamples;
    problem.file = {file, FileProblem::Step::Open, {}};
    return problem;
  }
  if (opened) *opened = std::make_shared<SoundFile>(std::move(open));
  return size;
}

std::vector<ImportGroup> groupImport(const std::vector<std::filesystem::path>& files,
                                     const std::vector<uint64_t>& sizes, bool eachItsOwn) {
  std::vector<ImportGroup> groups;
  for (size_t k = 0; k < files.size() && k < sizes.size(); ++k) {
    if (eachItsOwn || groups.empty()) groups.emplace_back();
    groups.back().files.push_back(files[k]);
    groups.back().sizes.push_back(sizes[k]);
  }
  return groups;
}

std::optional<int> unitsFor(const std::vector<uint64_t>& sizes, int freeUnits) {
  ImportBudget budget(uint64_t{kPcmUnitBytes} * static_cast<uint64_t>(std::max(freeUnits, 0)));
  for (uint64_t size : sizes) {
    if (!budget.fits(size)) return std::nullopt;
    budget.add(size);
  }
  return budget.unitCount();
}

namespace {

std::variant<int, BankProblem> bankFor(const ImportGroup& group, size_t index,
                                       const MemoryCount& memory, std::optional<int> asked,
                                       bool cutAllowed) {
  using Kind = BankProblem::Kind;
  const int freeA = memory.freeA, freeB = memory.freeB;
  BankProblem problem;
  problem.group = index;
  problem.bank = asked;
  problem.freeA = freeA;
  problem.freeB = freeB;
  if (freeA == 0 && freeB == 0) {
    problem.kind = Kind::NoFreeUnit;
    return problem;
  }
  if (asked && (*asked == 0 ? freeA : freeB) == 0) {
    problem.kind = Kind::BankFull;
    return problem;
  }
  const std::optional<int> unitsA = unitsFor(group.sizes, freeA);
  const std::optional<int> unitsB = unitsFor(group.sizes, freeB);
  if (!asked) {
    if (unitsA) return 0;
    if (unitsB) return 1;
  } else if (*asked == 0 ? unitsA : unitsB) {
    return *asked;
  }
  if (cutAllowed) return asked ? *asked : freeB > freeA ? 1 : 0;
  problem.kind = Kind::TooBig;
  problem.wantedUnits = unitsFor(group.sizes, kUnitsPerBank).value_or(kUnitsPerBank + 1);
  problem.fitsOtherBank = asked && (*asked == 0 ? unitsB : unitsA).has_value();
  return problem;
}

}  // namespace

std::variant<std::vector<int>, BankProblem> planBanks(const std::vector<ImportGroup>& groups,
                                                      MemoryCount memory,
                                                      std::optional<int> bankAskedFor,
                                                      bool cutAllowed) {
  std::vector<int> banks;
  for (size_t g = 0; g < groups.size(); ++g) {
    auto chosen = bankFor(groups[g], g, memory, bankAskedFor, cutAllowed);
    if (auto* problem = std::get_if<BankProblem>(&chosen)) return *problem;
    const int bank = std::get<int>(chosen);
    banks.push_back(bank);
    uint8_t& free = bank == 0 ? memory.freeA : memory.freeB;
    const int units = unitsFor(groups[g].sizes, free).value_or(free);
    free = static_cast<uint8_t>(free - units);
  }
  return banks;
}

}  // namespace tonarc
