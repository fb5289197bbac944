// HFE images wherever a raw image goes: made by new, read and written by the
// commands that take an image, found by catalogue, converted both ways.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli/cli_support.h"
#include "media/hfe_file.h"
#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "volume/format_volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kInstrumentHfe = fs::path(TONARC_TEST_DATA) / "disks/w30-blank-from-instrument.hfe";
const fs::path kInstrumentImg = fs::path(TONARC_TEST_DATA) / "disks/w30-blank-from-instrument.img";

std::vector<uint8_t> rawOf(const fs::path& hfe) {
  auto decoded = rawFromHfe(ScratchDir::read(hfe));
  EXPECT_TRUE(std::holds_alternative<RawFromHfe>(decoded));
  return std::get<RawFromHfe>(decoded).image;
}

TEST(CliHfe, NewMakesAnHfeBlankByItsNameThatDecodesToTheRawBlank) {
  ScratchDir dir;
  Cli cli;
  for (const char* name : {"a.hfe", "B.HFE"}) {
    fs::path image = dir / name;
    CliResult r = cli.run({"new", image.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(looksLikeHfe(ScratchDir::read(image))) << name;
    EXPECT_EQ(rawOf(image), blankImage()) << name;
    CliResult listed = cli.run({"list", image.string(), "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.json()[0]["model"], "W-30");
  }
  // Any other name: raw sectors.
  CliResult r = cli.run({"new", (dir / "c.img").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ScratchDir::read(dir / "c.img"), blankImage());
}

// The names owners' files carry: what a file holds decides, raw or HFE,
// under .w30 and .out as under .img and .sdk, for reading and for writing.
TEST(CliHfe, ImagesNamedW30AndOutAreOpenedByWhatTheyHold) {
  ScratchDir dir;
  Cli cli;
  const std::vector<uint8_t> raw = DiskBuilder().tone(0, "PIANO", 0, 0, 2).bytes();
  auto hfe = hfeFromRaw(raw);
  ASSERT_TRUE(std::holds_alternative<std::vector<uint8_t>>(hfe));
  dir.write("raw.w30", raw);
  dir.write("raw.OUT", raw);
  dir.write("hfe.out", std::get<std::vector<uint8_t>>(hfe));
  dir.write("hfe.W30", std::get<std::vector<uint8_t>>(hfe));
  for (const char* name : {"raw.w30", "raw.OUT", "hfe.out", "hfe.W30"}) {
    SCOPED_TRACE(name);
    const std::string image = (dir / name).string();
    CliResult listed = cli.run({"list", image, "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.json()[0]["tones"][0]["name"], "PIANO");
    CliResult set = cli.run({"set", image, "PIANO", "Name=GRAND"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(cli.run({"show", image, "1", "--json"}).json()["name"], "GRAND");
  }
  // Each still what it was.
  EXPECT_FALSE(looksLikeHfe(ScratchDir::read(dir / "raw.w30")));
  EXPECT_TRUE(looksLikeHfe(ScratchDir::read(dir / "hfe.out")));
  CliResult found = cli.run({"catalogue", dir.path().string(), "--json"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.json().size(), 4u);
  // Made under those names: raw sectors.
  ASSERT_EQ(cli.run({"convert", (dir / "hfe.out").string(), (dir / "made.w30").string()}).status, 0);
  EXPECT_EQ(ScratchDir::read(dir / "made.w30").size(), kDiskBytes);
}

TEST(CliHfe, ConvertGoesBothWaysAndBackToTheSameSectors) {
  ScratchDir dir;
  Cli cli;
  DiskBuilder disk;
  disk.tone(0, "FLUTE", 0, 0, 2).memo({"CONVERTED"}).noisySamples(7);
  fs::path raw = disk.writeTo(dir / "start.sdk");
  ASSERT_EQ(cli.run({"convert", raw.string(), (dir / "mid.hfe").string()}).status, 0);
  CliResult back = cli.run({"convert", (dir / "mid.hfe").string(), (dir / "end.sdk").string()});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(ScratchDir::read(dir / "end.sdk"), disk.bytes());
  // An existing OUT stays unless --force.
  CliResult again = cli.run({"convert", raw.string(), (dir / "mid.hfe").string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
}

TEST(CliHfe, TheInstrumentsMissingSectorsFailAConversionUnlessIgnored) {
  ScratchDir dir;
  Cli cli;
  fs::path out = dir / "blank.img";
  CliResult refused = cli.run({"convert", kInstrumentHfe.string(), out.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tonarc: " + kInstrumentHfe.string() +
                             ": sector 9: sector not found (--ignore-bad-sectors reads it as zeros)\n");
  EXPECT_FALSE(fs::exists(out));

  CliResult passed = cli.run({"convert", "--ignore-bad-sectors", kInstrumentHfe.string(), out.string()});
  ASSERT_EQ(passed.status, 0) << passed.err;
  // Each sector passed over is said once, though the track read meets it
  // before the read of its sectors does.
  std::vector<std::string> said;
  for (size_t at = 0, end; (end = passed.err.find('\n', at)) != std::string::npos; at = end + 1) {
    said.push_back(passed.err.substr(at, end - at));
  }
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.front(), "tonarc: " + kInstrumentHfe.string() + ": sector 9: bad sector, taken as zeros");
  std::vector<std::string> once = said;
  std::sort(once.begin(), once.end());
  once.erase(std::unique(once.begin(), once.end()), once.end());
  EXPECT_EQ(once.size(), said.size()) << passed.err;
  // -q keeps those warnings back; the refusal is said all the same.
  CliResult quiet = cli.run(
      {"convert", "-q", "--ignore-bad-sectors", kInstrumentHfe.string(), out.string(), "--force"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(cli.run({"-q", "convert", kInstrumentHfe.string(), (dir / "other.img").string()}).err,
            refused.err);
  // Every sector the HFE holds whole is the instrument's; the others zeros.
  const std::vector<uint8_t> got = ScratchDir::read(out);
  const std::vector<uint8_t> want = ScratchDir::read(kInstrumentImg);
  int differing = 0;
  for (int s = 0; s < kDiskSectors; ++s) {
    auto at = got.begin() + s * kSectorBytes;
    if (!std::equal(at, at + kSectorBytes, want.begin() + s * kSectorBytes)) {
      ++differing;
      EXPECT_TRUE(std::all_of(at, at + kSectorBytes, [](uint8_t b) { return b == 0; })) << s;
    }
  }
  EXPECT_EQ(differing, 1);  // the sector whose CRC fails: zeros, not what it held
}

TEST(CliHfe, CatalogueFindsAnHfeByItsContentUnderAnyName) {
  ScratchDir dir;
  Cli cli;
  fs::create_directories(dir / "stick");
  fs::copy_file(kInstrumentHfe, dir / "stick/DSKA0007.bin");
  CliResult r = cli.run({"catalogue", (dir / "stick").string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.json().size(), 1u);
  EXPECT_EQ(r.json()[0]["model"], "W-30");
}

}  // namespace
}  // namespace tonarc::testing
