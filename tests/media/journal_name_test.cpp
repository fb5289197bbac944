// Whether an image's name leaves room for its journal's: the name the
// journal takes is the image's own, its links resolved, with "-journal".

#include "media/journal_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/scratch_dir.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

std::string named(size_t bytes) { return std::string(bytes - 4, 'n') + ".img"; }

std::string tooLong(size_t journalBytes) {
  return "the name is too long: its journal's name would have " + std::to_string(journalBytes) +
         " bytes, the folder allows 255";
}

TEST(JournalName, AnImageWhoseJournalNameTheFolderCannotTakeIsNamed) {
  struct Case {
    const char* what;
    std::string name;
    bool made;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"a short name", "v.img", true, std::nullopt},
      {"the longest whose journal fits", named(247), true, std::nullopt},
      {"one byte more", named(248), true, tooLong(256)},
      {"the longest file name, not yet made", named(255), false, tooLong(263)},
      {"a name past the folder's limit", named(300), false, tooLong(308)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.made) dir.write(c.name, {1, 2, 3});
    EXPECT_EQ(journalNameProblem(dir / c.name), c.problem);
  }
}

TEST(JournalName, IsTheNameOfTheFileALinkLeadsTo) {
  ScratchDir dir;
  const std::string longName = named(250);
  dir.write(longName, {1});
  dir.write("short.img", {1});
  fs::create_symlink(longName, dir / "to-long.img");
  fs::create_symlink("short.img", dir / named(250).replace(0, 1, "l"));
  fs::create_directory(dir / "real");
  fs::create_directory_symlink(dir / "real", dir / "folder");
  // The link's own name is not the journal's; its target's is.
  EXPECT_EQ(journalNameProblem(dir / "to-long.img"), tooLong(258));
  EXPECT_EQ(journalNameProblem(dir / named(250).replace(0, 1, "l")), std::nullopt);
  // A file not yet made, in a folder reached through a link.
  EXPECT_EQ(journalNameProblem(dir / "folder" / "new.img"), std::nullopt);
  EXPECT_EQ(journalNameProblem(dir / "folder" / named(251)), tooLong(259));
}

}  // namespace
}  // namespace tonarc
