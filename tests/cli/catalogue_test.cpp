/*
 * Runs the catalogue command in-process over folder trees in scratch directories and checks its
 * status, both streams and the sectors it reads. Library builds a tree of images, look-alikes and
 * broken files in its constructor; a test may then lock, remove or close off single files before
 * it calls Cli::run. Files from the file system are opened through a logging source, so the list
 * of reads tells afterwards what was touched. A file with a problem makes the status 1 but leaves
 * the other entries in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "cli_support.h"
#include "media/files.h"
#include "support/disk_builder.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// A library as owners keep them: images under any name, things that are no
// image, and files that look like one but cannot be read.
struct Library {
  ScratchDir dir;
  std::string path(const std::string& name) const { return (dir / name).string(); }

  Library() {
    fs::create_directories(dir / "strings/old");
    fs::create_directories(dir / "disk.img");  // a folder, whatever its name says
    DiskBuilder strings;
    // VIOLIN takes units 0 to 3 and CELLO units 4 to 9 of bank A. An empty bank is listed with 18
    // free, so 18 - 4 - 6 = 8 remain. The blank middle line of the memo is left out of the table,
    // which shows STRINGS / 1991.
    strings.tone(0, "VIOLIN", 0, 0, 4).tone(1, "CELLO", 0, 4, 6).memo({"STRINGS", "", "1991"});
    strings.writeTo(dir / "strings/violins.sdk");
    DiskBuilder().tone(3, "PIANO1", 1, 0, 2).writeTo(dir / "strings/old/backup.bak~");
    DiskBuilder s550;
    s550.header("S550    ", "S-550 Sound Disk               ");
    s550.writeTo(dir / "disk.img/NOEXT");
    DiskBuilder().writeTo(dir / "zz-held.img");
    dir.write("readme.txt", std::vector<uint8_t>(300, 'r'));
    // At 44 bytes over a disk's size this file is passed over in silence, while half.img below, at
    // exactly half the size, is reported as truncated.
    dir.write("samples.wav", std::vector<uint8_t>(kDiskBytes + 44, 1));
    std::vector<uint8_t> dos(kDiskBytes);
    std::memcpy(dos.data(), "\xEB\x3C\x90MSDOS5.0", 11);  // a PC disk of the same size
    dir.write("dos.img", dos);
    std::vector<uint8_t> truncated = DiskBuilder().bytes();
    truncated.resize(368640);
    dir.write("half.img", truncated);
    ::mkfifo((dir / "pipe.sdk").c_str(), 0644);
    // A second way into strings. Its images are expected once, under strings, so the walk must not
    // list them again under loop.
    fs::create_directory_symlink(dir / "strings", dir / "loop");
    fs::create_symlink(dir / "gone.img", dir / "dangling.img");
  }
};

TEST(CliCatalogue, FindsEveryImageByWhatItHoldsAndSaysWhatItCouldNotRead) {
  Library lib;
  // held has to live until the run is over: the open image keeps its lock, and the busy error
  // expected for zz-held.img depends on it.
  auto held = ImageFile::open(lib.dir / "zz-held.img");
  ASSERT_TRUE(std::holds_alternative<ImageFile>(held));
  Cli cli;
  CliResult r = cli.run({"catalogue", lib.dir.path().string(), "--json"});
  EXPECT_EQ(r.status, 1);
  auto j = r.json();
  std::vector<std::pair<std::string, std::string>> got;  // path, model or error
  for (const auto& e : j) {
    got.emplace_back(e["path"], e.contains("error") ? "error: " + e["error"].get<std::string>()
                                                    : e["model"].get<std::string>());
  }
  // The entries are sorted by path. readme.txt, samples.wav and dos.img have none, because a file
  // that is no image is not an error when the walk merely comes across it.
  const std::vector<std::pair<std::string, std::string>> want = {
      {lib.path("dangling.img"), "error: a symbolic link to nothing"},
      {lib.path("disk.img/NOEXT"), "S-550"},
      {lib.path("half.img"), "error: truncated image: 368,640 of 737,280 bytes"},
      {lib.path("pipe.sdk"), "error: not a regular file"},
      {lib.path("strings/old/backup.bak~"), "W-30"},
      {lib.path("strings/violins.sdk"), "W-30"},
      {lib.path("zz-held.img"), "error: image is busy: another program has it open"},
  };
  EXPECT_EQ(got, want);
  // The objects are list's.
  const auto& violins = j[5];
  EXPECT_EQ(violins["disk_type"], "sound_and_song");
  EXPECT_EQ(violins["memo"][0], "STRINGS     ");
  EXPECT_EQ(violins["free_units"]["a"], 8);
  ASSERT_EQ(violins["tones"].size(), 2u);
  EXPECT_EQ(violins["tones"][1]["name"], "CELLO");
  EXPECT_EQ(violins["tones"][1]["first_unit"], 4);
  // Every error on stderr too, one line each.
  EXPECT_EQ(lines(r.err), (std::vector<std::string>{
                              "tonarc: " + lib.path("dangling.img") + ": a symbolic link to nothing",
                              "tonarc: " + lib.path("half.img") +
                                  ": truncated image: 368,640 of 737,280 bytes",
                              "tonarc: " + lib.path("pipe.sdk") + ": not a regular file",
                              "tonarc: " + lib.path("zz-held.img") +
                                  ": image is busy: another program has it open",
                          }));
}

// A name the file system refuses, an image's own, its journal's or a link's
// that leads to itself, is that file's problem and the walk goes on.
TEST(CliCatalogue, ANameTheFileSystemRefusesIsThatFilesProblem) {
  ScratchDir dir;
  DiskBuilder().writeTo(dir / "a.img");
  DiskBuilder().writeTo(dir / "looped.img");
  // The journal's name is a link to itself, so following it fails. The walk also meets the link as
  // an entry of its own and reports it there.
  fs::create_symlink("looped.img-journal", dir / "looped.img-journal");
  // These 254 characters fit the usual limit of 255 for a file name, but with "-journal" added the
  // name comes to 262 and does not.
  const std::string longName = std::string(250, 'n') + ".img";
  DiskBuilder().writeTo(dir / longName);
  fs::create_symlink("self.img", dir / "self.img");
  DiskBuilder().writeTo(dir / "z.img");
  Cli cli;
  CliResult r = cli.run({"catalogue", dir.path().string(), "--json"});
  EXPECT_EQ(r.status, 1);
  const std::string loop = "cannot follow the symbolic link: Too many levels of symbolic links";
  const std::vector<std::pair<std::string, std::string>> want = {
      {"a.img", "W-30"},
      {"looped.img", "W-30"},  // a reader needs no journal
      {"looped.img-journal", "error: " + loop},
      {longName, "W-30"},
      {"self.img", "error: " + loop},
      {"z.img", "W-30"},
  };
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& e : r.json()) {
    got.emplace_back(fs::path(e["path"].get<std::string>()).filename().string(),
                     e.contains("error") ? "error: " + e["error"].get<std::string>()
                                         : e["model"].get<std::string>());
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(lines(r.err).size(), 2u) << r.err;
}

TEST(CliCatalogue, ControlBytesOfANameAreShownEscapedInTheTable) {
  ScratchDir dir;
  DiskBuilder().writeTo(dir / "bell\a.img");
  std::vector<uint8_t> truncated = DiskBuilder().bytes();
  truncated.resize(368640);
  dir.write("half\x1b[2J.img", truncated);
  Cli cli;
  CliResult r = cli.run({"catalogue", dir.path().string()});
  EXPECT_EQ(r.status, 1);
  // The heading and one row: the truncated file is reported on stderr alone and takes no line in
  // the table.
  ASSERT_EQ(lines(r.out).size(), 2u) << r.out;
  EXPECT_TRUE(lines(r.out)[1].starts_with((dir / "bell\\x07.img").string() + "  W-30")) << r.out;
  EXPECT_EQ(r.err, "tonarc: " + (dir / "half\\x1b[2J.img").string() +
                       ": truncated image: 368,640 of 737,280 bytes\n");
  r = cli.run({"catalogue", dir.path().string(), "--json"});
  // JSON carries the real name, a single bell byte once parsed, so the path can be used to open
  // the file; the escaped form is for display.
  EXPECT_EQ(r.json()[0]["path"], (dir / "bell\a.img").string());
}

TEST(CliCatalogue, ReadsOnlyTheHeaderMemoAndToneAreaOfAnImage) {
  Library lib;
  Cli cli;
  CliResult r = cli.run({"catalogue", lib.dir.path().string()});
  std::set<std::string> images;
  for (const auto& read : cli.reads) {
    images.insert(read.path);
    // Four reads are allowed: sector 0, sector 134, sectors 135 to 142 in one go, and sector 143.
    // A read with another start or length fails, even inside these sectors.
    const bool catalogue = (read.first == 0 && read.count == 1) ||
                           (read.first == 134 && read.count == 1) ||
                           (read.first == 135 && read.count == 8) ||
                           (read.first == 143 && read.count == 1);
    EXPECT_TRUE(catalogue) << read.path << " sector " << read.first << " x" << read.count;
  }
  // The 737,280-byte files only; the PC disk stops after its header.
  EXPECT_EQ(images, (std::set<std::string>{lib.path("disk.img/NOEXT"), lib.path("dos.img"),
                                           lib.path("strings/old/backup.bak~"),
                                           lib.path("strings/violins.sdk"),
                                           lib.path("zz-held.img")}));
  int dosReads = 0;
  // Each read of dos.img adds 1. The total must be 1, as its size passes but its first sector
  // already shows that it is no image.
  for (const auto& read : cli.reads) dosReads += read.path == lib.path("dos.img");
  EXPECT_EQ(dosReads, 1);
}

TEST(CliCatalogue, ATableForPeople) {
  Library lib;
  fs::remove(lib.dir / "pipe.sdk");
  fs::remove(lib.dir / "half.img");
  fs::remove(lib.dir / "dangling.img");
  Cli cli;
  CliResult r = cli.run({"catalogue", (lib.dir / "strings").string(), lib.path("zz-held.img"),
                         lib.path("readme.txt")});
  EXPECT_EQ(r.status, 1);  // readme.txt was asked for by name
  EXPECT_EQ(r.err, "tonarc: " + lib.path("readme.txt") +
                       ": not a disk image: 300 bytes, an image has 737,280\n");
  const std::string a = lib.path("strings/old/backup.bak~");
  const std::string b = lib.path("strings/violins.sdk");
  const std::string c = lib.path("zz-held.img");
  // The column is as wide as the longest path, and pad relies on that: for a longer text the
  // unsigned w - s.size() would wrap round to a huge count. The last row, with neither memo nor
  // tones, ends right after its counts.
  const size_t w = std::max({a.size(), b.size(), c.size()});
  auto pad = [&](const std::string& s) { return s + std::string(w - s.size(), ' '); };
  // The disks the builder makes have an empty memo.
  EXPECT_EQ(r.out, pad("path") + "  model  disk type          free A  free B  memo            tones\n" +
                       pad(a) + "  W-30   Sound & Song disk      18      16                  PIANO1\n" +
                       pad(b) + "  W-30   Sound & Song disk       8      18  STRINGS / 1991  VIOLIN, CELLO\n" +
                       pad(c) + "  W-30   Sound & Song disk      18      18\n");
}

TEST(CliCatalogue, AFileWithoutReadPermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Library lib;
  fs::permissions(lib.dir / "strings/violins.sdk", fs::perms::none);
  Cli cli;
  CliResult r = cli.run({"catalogue", (lib.dir / "strings").string(), "--json"});
  EXPECT_EQ(r.status, 1);
  // Index 1, because strings/old/backup.bak~ sorts before strings/violins.sdk and has the first
  // entry.
  EXPECT_EQ(r.json()[1]["error"], "cannot open: Permission denied");
}

// The JSON forms are written as each image is read: the array's text is the
// one a whole document's would be, and --json-lines has the same objects,
// one a line; the errors are the same on stderr and in the status.
TEST(CliCatalogue, JsonLinesHoldTheArraysObjectsOneALine) {
  Library lib;
  Cli cli;
  CliResult array = cli.run({"catalogue", lib.dir.path().string(), "--json"});
  // This variable hides the helper function lines() for the rest of the test, so the text is split
  // with getline below.
  CliResult lines = cli.run({"catalogue", lib.dir.path().string(), "--json-lines"});
  EXPECT_EQ(array.status, 1);
  EXPECT_EQ(lines.status, 1);
  EXPECT_EQ(lines.err, array.err);
  // ordered_json keeps the keys in the order they were written, so dump(2) can be compared with
  // the output byte for byte; plain json would sort them.
  const nlohmann::ordered_json all = array.json();
  EXPECT_EQ(array.out, all.dump(2) + "\n");
  std::istringstream in(lines.out);
  std::string line;
  size_t n = 0;
  while (std::getline(in, line)) {
    // Ends the test before all[n] could reach past the array. The count after the loop catches the
    // opposite case, too few lines.
    ASSERT_LT(n, all.size());
    EXPECT_EQ(nlohmann::ordered_json::parse(line), all[n]) << line;
    ++n;
  }
  EXPECT_EQ(n, all.size());

  ScratchDir empty;
  // Without any image the array form still has to be a valid document, while the line form has no
  // object to print and stays empty.
  EXPECT_EQ(cli.run({"catalogue", empty.path().string(), "--json"}).out, "[]\n");
  EXPECT_EQ(cli.run({"catalogue", empty.path().string(), "--json-lines"}).out, "");
  EXPECT_NE(cli.run({"catalogue", empty.path().string(), "--json", "--json-lines"}).status, 0);
}

}  // namespace
}  // namespace tonarc::testing
