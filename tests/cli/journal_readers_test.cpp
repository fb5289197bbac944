// The commands that only read an image never write or delete anything, a
// journal beside it included: an image whose change was cut off is reported
// as such and put back by the first command that may write it (or by
// recover), and a foreign file at the journal's name is left for the user.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.h"
#include "media/files.h"
#include "media/journal.h"
#include "song/song_support.h"
#include "support/disk_builder.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// The image at path with its memo sector changed by a change cut off before
// the journal went: the image is torn, its journal whole.
void cutOffAChange(const fs::path& path) {
  FaultyOps crashing(FaultyOps::Mode::CrashAt, 7);  // create, write, sync, dir sync, image write, sync, unlink
  auto opened = ImageFile::open(path, crashing);
  ASSERT_TRUE(std::holds_alternative<ImageFile>(opened));
  std::array<uint8_t, 512> sector{};
  sector.fill('X');
  ASSERT_TRUE(std::get<ImageFile>(opened).write(1439, 1, sector).ok());
  EXPECT_THROW(std::get<ImageFile>(opened).flush(), Crash);
}

TEST(CliJournalReaders, AReaderRefusesAnImageThatNeedsPuttingBackAndChangesNothing) {
  ScratchDir dir;
  DiskBuilder disk;
  disk.tone(0, "KEEP", 0, 0, 2).memo({"OLD MEMO"}).noisySamples(4);
  blankSongArea(disk);
  const std::vector<uint8_t> original = disk.bytes();
  const fs::path image = dir.write("x.img", original);
  cutOffAChange(image);
  const std::vector<uint8_t> torn = ScratchDir::read(image);
  const std::vector<uint8_t> journal = ScratchDir::read(journalPathFor(image));
  ASSERT_NE(torn, original);
  const std::string path = image.string();
  const std::string out = (dir / "out").string();
  const std::vector<std::vector<std::string>> readers = {
      {"list", path},          {"list", path, "--json"},      {"show", path, "1"},
      {"patches", path},       {"memo", path},                {"songs", path},
      {"export", path, "-o", out}, {"dump", path, out + ".wav"}, {"convert", path, out + ".hfe"},
      {"song-out", path, "1", out + ".mid"},
  };
  Cli cli;
  for (const auto& args : readers) {
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_NE(r.err.find("holds an unfinished change"), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_EQ(ScratchDir::read(image), torn) << args[0];
    EXPECT_EQ(ScratchDir::read(journalPathFor(image)), journal) << args[0];
  }
  CliResult catalogue = cli.run({"catalogue", dir.path().string()});
  EXPECT_EQ(catalogue.status, 1);
  EXPECT_NE(catalogue.err.find("holds an unfinished change"), std::string::npos) << catalogue.err;
  EXPECT_EQ(ScratchDir::read(image), torn);
  EXPECT_FALSE(fs::exists(dir / "out"));

  CliResult recovered = cli.run({"recover", path});
  EXPECT_EQ(recovered.status, 0) << recovered.err;
  EXPECT_NE(recovered.out.find("put back"), std::string::npos) << recovered.out;
  EXPECT_EQ(ScratchDir::read(image), original);
  EXPECT_FALSE(fs::exists(journalPathFor(image)));
  EXPECT_EQ(cli.run({"list", path}).status, 0);
  EXPECT_NE(cli.run({"recover", path}).out.find("nothing to put back"), std::string::npos);
}

TEST(CliJournalReaders, AFileOfTheJournalsNameThatIsNoJournalIsLeftAlone) {
  ScratchDir dir;
  const std::vector<uint8_t> original = DiskBuilder().tone(0, "PIANO", 0, 0, 2).bytes();
  const fs::path image = dir.write("x.img", original);
  const std::string notes = "what is on x.img\n";
  const fs::path journal = dir.write("x.img-journal", std::vector<uint8_t>(notes.begin(), notes.end()));
  Cli cli;
  // Read: the image as it is, the notes kept.
  CliResult listed = cli.run({"catalogue", dir.path().string(), "--json"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  ASSERT_EQ(listed.json().size(), 1u);
  EXPECT_EQ(listed.json()[0]["tones"][0]["name"], "PIANO");
  EXPECT_EQ(ScratchDir::read(journal).size(), notes.size());
  // Written: refused with what was found and what to do.
  for (const std::vector<std::string>& writer :
       {std::vector<std::string>{"memo", image.string(), "--set", "A", "B", "C", "D", "E"},
        std::vector<std::string>{"recover", image.string()}}) {
    CliResult r = cli.run(writer);
    EXPECT_EQ(r.status, 1) << writer[0];
    EXPECT_NE(r.err.find("x.img-journal is not a journal of tonarc's; nothing was applied: remove it"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ScratchDir::read(image), original);
    EXPECT_EQ(ScratchDir::read(journal).size(), notes.size());
  }
}

}  // namespace
}  // namespace tonarc::testing
