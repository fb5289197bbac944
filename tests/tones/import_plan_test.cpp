// The banks of an import's groups, planned on the room each leaves.

#include "tones/import_plan.h"

#include <gtest/gtest.h>

namespace tonarc {
namespace {

// A size that takes `units` whole units with the import's extra bytes.
uint64_t unitsOf(int units) {
  return uint64_t{kPcmUnitBytes} * static_cast<uint64_t>(units) - ImportBudget::kExtraSlotBytes;
}

TEST(ImportPlan, EachGroupTakesTheFirstBankItFitsOnWhatTheOthersLeave) {
  MemoryCount memory;
  memory.freeA = 10;
  memory.freeB = 18;
  struct Case {
    const char* what;
    std::vector<std::vector<int>> groups;  // units of each file of each group
    std::optional<int> asked;
    bool cut;
    std::variant<std::vector<int>, BankProblem::Kind> want;
  };
  const Case cases[] = {
      {"all in A", {{4}, {6}}, std::nullopt, false, std::vector<int>{0, 0}},
      {"A full after the first", {{6}, {6}}, std::nullopt, false, std::vector<int>{0, 1}},
      {"too big for A", {{12}}, std::nullopt, false, std::vector<int>{1}},
      {"subtones count together", {{5, 6}}, std::nullopt, false, std::vector<int>{1}},
      {"the bank asked for", {{2}}, 1, false, std::vector<int>{1}},
      {"too big for any", {{19}}, std::nullopt, false, BankProblem::Kind::TooBig},
      {"too big, cut allowed: the roomier", {{19}}, std::nullopt, true, std::vector<int>{1}},
      {"too big for the bank asked for", {{12}}, 0, false, BankProblem::Kind::TooBig},
  };
  for (const Case& c : cases) {
    std::vector<ImportGroup> groups;
    for (const auto& files : c.groups) {
      ImportGroup& g = groups.emplace_back();
      for (int units : files) {
        g.files.emplace_back("f.wav");
        g.sizes.push_back(unitsOf(units));
      }
    }
    auto planned = planBanks(groups, memory, c.asked, c.cut);
    if (const auto* banks = std::get_if<std::vector<int>>(&c.want)) {
      ASSERT_TRUE(std::holds_alternative<std::vector<int>>(planned)) << c.what;
      EXPECT_EQ(std::get<std::vector<int>>(planned), *banks) << c.what;
    } else {
      ASSERT_TRUE(std::holds_alternative<BankProblem>(planned)) << c.what;
      EXPECT_EQ(std::get<BankProblem>(planned).kind, std::get<BankProblem::Kind>(c.want)) << c.what;
    }
  }
  const auto problem = std::get<BankProblem>(planBanks({{{"f.wav"}, {unitsOf(12)}}}, memory, 0, false));
  EXPECT_TRUE(problem.fitsOtherBank);
  EXPECT_EQ(problem.wantedUnits, 12);
  MemoryCount full;
  full.freeA = full.freeB = 0;
  EXPECT_EQ(std::get<BankProblem>(planBanks({{{"f.wav"}, {1}}}, full, std::nullopt, true)).kind,
            BankProblem::Kind::NoFreeUnit);
}

TEST(ImportPlan, FilesAreOneGroupOrEachTheirOwn) {
  const std::vector<std::filesystem::path> files = {"a.wav", "b.wav", "c.wav"};
  const std::vector<uint64_t> sizes = {1, 2, 3};
  EXPECT_EQ(groupImport(files, sizes, false).size(), 1u);
  EXPECT_EQ(groupImport(files, sizes, false)[0].sizes, sizes);
  EXPECT_EQ(groupImport(files, sizes, true).size(), 3u);
}

}  // namespace
}  // namespace tonarc
