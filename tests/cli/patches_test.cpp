#include <gtest/gtest.h>

#include <cstring>

#include "cli_support.h"
#include "support/disk_builder.h"

namespace tonarc::testing {
namespace {

// Patch 1 names tones 1, 1 and 2 (3 + 2 units), patch 2 a subtone and a free
// slot; every other byte of the tone range names no tone.
std::vector<uint8_t> patchDisk() {
  DiskBuilder disk;
  disk.tone(0, "MAIN A", 0, 0, 3).tone(1, "MAIN B", 0, 3, 2).tone(2, "SUB A", 0, 0, 3, 0);
  std::vector<uint8_t> bytes = disk.bytes();
  auto patch = [&](int p, const char* name, std::initializer_list<uint8_t> tones) {
    uint8_t* record = bytes.data() + 126 * 512 + 256 * p;
    std::memcpy(record, name, std::strlen(name));
    std::memset(record + 17, 0x7F, 218);
    int at = 17;
    for (uint8_t t : tones) record[at++] = t;
  };
  for (int p = 0; p < 16; ++p) patch(p, "", {});
  patch(0, "ONE ONE TWO", {0, 0, 1});
  patch(1, "FREE & SUB", {3, 2});
  return bytes;
}

TEST(CliPatches, TheSampleMemoryEachPatchTakesAsSShowsIt) {
  Cli cli;
  cli.memoryImage("p.img", patchDisk());
  CliResult r = cli.run({"patches", "p.img", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = r.json();
  ASSERT_EQ(j["patches"].size(), 16u);
  EXPECT_EQ(j["patches"][0]["number"], 1);
  EXPECT_EQ(j["patches"][0]["name"], "ONE ONE TWO");
  EXPECT_EQ(j["patches"][0]["units"], 5);
  EXPECT_EQ(j["patches"][0]["bytes"], 122880);  // the S view's "122880 b"
  EXPECT_EQ(j["patches"][1]["units"], 0);
  r = cli.run({"patches", "p.img"});
  EXPECT_EQ(lines(r.out).at(0), "patch  name         units   bytes");
  EXPECT_EQ(lines(r.out).at(1), "    1  ONE ONE TWO      5  122880");
  EXPECT_EQ(lines(r.out).size(), 17u);
}

TEST(CliPatches, AnUnreadablePatchAreaFails) {
  Cli cli;
  cli.memoryImage("p.img", patchDisk()).failRead(4);  // header, tone area, directory, patches
  CliResult r = cli.run({"patches", "p.img"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: p.img: sector 126: Input/output error\n");
}

}  // namespace
}  // namespace tonarc::testing
