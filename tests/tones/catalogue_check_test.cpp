// The checker the fault-injection tests rely on finds each fault it names.

#include "support/catalogue_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/disk_builder.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

TEST(CatalogueCheck, FindsEveryKindOfDamage) {
  struct Case {
    const char* what;
    std::function<void(DiskBuilder&)> damage;
    const char* found;  // a part of the message; "" for a sound catalogue
  };
  const Case cases[] = {
      {"packed banks with subtones", [](DiskBuilder&) {}, ""},
      {"a gap", [](DiskBuilder& d) { d.tone(4, "GAP", 1, 4, 1); }, "not packed"},
      {"an overlap", [](DiskBuilder& d) { d.tone(4, "OVER", 0, 2, 2); }, "not packed"},
      {"a bank not begun at 0", [](DiskBuilder& d) { d.tone(3, "LATE", 1, 1, 2); }, "not packed"},
      {"past the bank", [](DiskBuilder& d) { d.tone(4, "PAST", 0, 4, 15); }, "past the bank"},
      {"a bank byte of 3", [](DiskBuilder& d) { d.blockByte(4, tone::kBank, 3); }, "bank byte 3"},
      {"a directory entry apart from its block",
       [](DiskBuilder& d) { d.bytes()[sectors::kToneDirectory * kSectorBytes + 3 * 16] = 'X'; },
       "directory entry"},
      {"a subtone of a free slot", [](DiskBuilder& d) { d.tone(5, "ORPHAN", 0, 0, 2, 9); },
       "no main tone"},
      {"a subtone outside its main tone", [](DiskBuilder& d) { d.tone(5, "ASTRAY", 0, 2, 2, 0); },
       "outside the units"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskBuilder disk;
    disk.tone(0, "ONE", 0, 0, 2)
        .tone(1, "SUB", 0, 0, 2, 0)
        .tone(2, "TWO", 0, 2, 2)
        .tone(3, "B", 1, 0, 3);
    c.damage(disk);
    std::string problems = catalogueProblems(disk.bytes());
    if (*c.found == '\0') {
      EXPECT_EQ(problems, "");
    } else {
      EXPECT_NE(problems.find(c.found), std::string::npos) << problems;
    }
  }
}

}  // namespace
}  // namespace tonarc::testing
