// export and dump: the files P and Z write, with the same names and bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include "cli_support.h"
#include "support/disk_builder.h"
#include "support/file_faults.h"
#include "support/screen_run.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// Every file of a folder by name, with its bytes.
std::map<std::string, std::vector<uint8_t>> filesIn(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    files[e.path().filename().string()] = ScratchDir::read(e.path());
  }
  return files;
}

std::vector<uint8_t> toneDisk() {
  static const std::vector<uint8_t> built = [] {
    DiskBuilder disk;
    disk.noisySamples(3)
        .tone(0, "OTHER", 0, 0, 2)
        .tone(1, "PIANO", 0, 2, 3)
        .addresses(1, 100, 30000, 2000)
        .tone(4, "SUB", 0, 2, 3, 1)
        .addresses(4, 3000, 3200, 3100)
        .tone(6, "BASS", 1, 0, 1, -1, 1)
        .addresses(6, 0, 5000, 1200);
    return disk.bytes();
  }();
  return built;
}

// P on each slot with these answers, into WAVES.
std::map<std::string, std::vector<uint8_t>> putByP(
    const std::vector<std::pair<int, std::string>>& runs) {
  ScreenRun screen(toneDisk());
  int at = 0;
  for (const auto& [slot, answers] : runs) {
    screen.keys(std::string(static_cast<size_t>(slot - at), 'v') + "p" + answers);
    at = slot;
  }
  return filesIn(screen.waves());
}

TEST(CliExport, WritesTheFilesPWrites) {
  struct Case {
    std::vector<std::string> args;  // after IMAGE
    std::vector<std::pair<int, std::string>> p;
  };
  // A main tone gives its own range (P's Tone, ">\r") unless --whole-area
  // asks for P's All ("\r"); a subtone is never asked about.
  const Case cases[] = {
      {{"PIANO"}, {{1, ">\r"}}},
      {{"2", "--whole-area"}, {{1, "\r"}}},
      {{"2", "--part"}, {{1, ">\r"}}},
      {{"SUB"}, {{4, ""}}},
      {{"SUB", "--whole-area"}, {{4, ""}}},
      {{"7"}, {{6, ">\r"}}},
      {{"PIANO", "BASS", "--whole-area"}, {{1, "\r"}, {6, "\r"}}},
      // Shell wildcards, quoted by the user, in any case.
      {{"p*"}, {{1, ">\r"}}},
      {{"*AS?", "PIAN[O]"}, {{1, ">\r"}, {6, ">\r"}}},
      {{}, {{0, ">\r"}, {1, ">\r"}, {4, ""}, {6, ">\r"}}},
  };
  for (const Case& c : cases) {
    const auto want = putByP(c.p);
    ASSERT_EQ(want.size(), 2 * c.p.size());

    ScratchDir dir;
    const std::string image = dir.write("tones.img", toneDisk()).string();
    Cli cli;
    std::vector<std::string> args = {"export", image, "-o", (dir / "out").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliResult r = cli.run(args);
    const std::string what = c.args.empty() ? "every tone" : c.args[0];
    EXPECT_EQ(r.status, 0) << what << r.err;
    EXPECT_EQ(r.out + r.err, "") << what;
    EXPECT_TRUE(filesIn(dir / "out") == want) << what;
  }
}

TEST(CliExport, MakesEveryMissingFolderOfItsPath) {
  ScratchDir dir;
  const std::string image = dir.write("tones.img", toneDisk()).string();
  Cli cli;
  CliResult r = cli.run({"export", image, "PIANO", "-o", (dir / "a" / "b" / "c").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(filesIn(dir / "a" / "b" / "c") == putByP({{1, ">\r"}}));
}

TEST(CliExport, OneToneIntoAWaveFileOfItsOwnName) {
  auto byP = putByP({{1, ">\r"}});
  ScratchDir dir;
  const std::string image = dir.write("tones.img", toneDisk()).string();
  const fs::path wave = dir / "new" / "one.WAV";
  const fs::path tone = dir / "new" / "one.ton";
  Cli cli;
  CliResult r = cli.run({"export", image, "PIANO", "-o", wave.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  ASSERT_TRUE(fs::is_regular_file(wave)) << "not a folder of that name";
  auto files = filesIn(dir / "new");
  EXPECT_EQ(files.size(), 2u);
  EXPECT_TRUE(files["one.WAV"] == byP["PIANO.wav"]);
  EXPECT_TRUE(files["one.ton"] == byP["PIANO.ton"]);

  // Either file there already: neither is written without --force.
  for (const fs::path& old : {wave, tone}) {
    fs::remove(wave);
    fs::remove(tone);
    dir.write(old.lexically_relative(dir.path()).string(), {1, 2});
    r = cli.run({"export", image, "2", "-o", wave.string(), "--whole-area"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tonarc: " + old.string() + ": already exists (--force replaces it)\n");
    EXPECT_EQ(filesIn(dir / "new").size(), 1u) << old;
    r = cli.run({"export", image, "2", "-o", wave.string(), "--whole-area", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ScratchDir::read(wave) == putByP({{1, "\r"}})["PIANO.wav"]) << old;
  }

  r = cli.run({"export", image, "2", "--part", "--whole-area"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "tonarc: --part and --whole-area ask for two ranges: give one (try 'tonarc export "
            "--help')\n");

  // More than one tone cannot go into one file: a usage error, nothing made.
  for (std::vector<std::string> tones :
       {std::vector<std::string>{"PIANO", "OTHER"}, std::vector<std::string>{"*"},
        std::vector<std::string>{}}) {
    std::vector<std::string> args = {"export", image, "-o", (dir / "two" / "x.wav").string()};
    args.insert(args.begin() + 2, tones.begin(), tones.end());
    r = cli.run(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("names one WAVE file, and "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(try 'tonarc export --help')"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "two"));
  }

  // A sample block that does not read: neither file, nor the folder.
  cli.memoryImage("m.img", toneDisk()).failRead(3);
  r = cli.run({"export", "m.img", "PIANO", "-o", (dir / "bad" / "one.wav").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir / "bad"));
}

TEST(CliExport, IntoTheCurrentFolderAndOverAnExistingFileOnlyWithForce) {
  ScratchDir dir;
  const std::string image = dir.write("tones.img", toneDisk()).string();
  dir.write("PIANO.ton", {1, 2, 3});
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  Cli cli;
  CliResult r = cli.run({"export", image, "PIANO", "OTHER"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: PIANO.ton: already exists (--force replaces it)\n");
  auto files = filesIn(dir.path());
  EXPECT_EQ(files.size(), 2u);
  EXPECT_EQ(files["PIANO.ton"], (std::vector<uint8_t>{1, 2, 3}));

  r = cli.run({"export", image, "PIANO", "OTHER", "--force"});
  fs::current_path(before);
  EXPECT_EQ(r.status, 0) << r.err;
  files = filesIn(dir.path());
  files.erase("tones.img");
  EXPECT_TRUE(files == putByP({{0, ">\r"}, {1, ">\r"}}));
}

TEST(CliExport, AFailingExportLeavesTheFolderAsItWas) {
  DiskBuilder twice;
  twice.tone(0, "SAME", 0, 0, 1)
      .tone(3, "SAME", 0, 1, 1)
      .tone(5, "DAMAGED", 0, 2, 1)
      .blockByte(5, 13, 7);
  ScratchDir dir;
  const std::string image = dir.write("twice.img", twice.bytes()).string();
  const std::string tones = dir.write("tones.img", toneDisk()).string();
  const std::string notFolder = dir.write("file", {1}).string();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{image},
       image + ": slot 6 (DAMAGED) passed over: its bank byte is 7\ntonarc: " + image +
           ": slots 1 and 4 both export as SAME.wav: export them one at a time into different "
           "folders"},
      {{image, "1", "4"},
       image + ": slots 1 and 4 both export as SAME.wav: export them one at a time into different "
               "folders"},
      {{image, "6"},
       image + ": slot 6 (DAMAGED) holds no tone of bank A or B (its bank byte is 7)"},
      {{image, "2"}, image + ": slot 2 holds no tone"},
      {{tones, "-o", notFolder}, notFolder + ": not a folder"},
      {{tones, "Z*"}, tones + ": no tone's name matches \"Z*\""},
  };
  for (const Case& c : cases) {
    Cli cli;
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Into folders that do not exist yet: none of them is left.
    if (c.args.size() < 3) args.insert(args.end(), {"-o", (dir / "out" / "deep" / "er").string()});
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, "tonarc: " + c.err + "\n");
    EXPECT_FALSE(fs::exists(dir / "out")) << c.err;
  }
  // Every used slot passes over the damaged one, and says so.
  {
    Cli cli;
    DiskBuilder damaged;
    damaged.tone(0, "GOOD", 0, 0, 1).tone(5, "DAMAGED", 0, 2, 1).blockByte(5, 13, 7);
    const std::string one = dir.write("damaged.img", damaged.bytes()).string();
    CliResult r = cli.run({"export", one, "-o", (dir / "out").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tonarc: " + one + ": slot 6 (DAMAGED) passed over: its bank byte is 7\n");
    auto files = filesIn(dir / "out");
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files.count("GOOD.wav"), 1u);
    fs::remove_all(dir / "out");
  }
  // A sample block that does not read: nothing in the folder, nor the folder.
  for (int k : {3, 10}) {
    Cli cli;
    cli.memoryImage("m.img", toneDisk()).failRead(k);
    CliResult r = cli.run({"export", "m.img", "-o", (dir / "out").string()});
    EXPECT_EQ(r.status, 1) << k;
    EXPECT_EQ(r.err.rfind("tonarc: m.img: sector ", 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out")) << k;
  }
  // Into an existing folder: what it held stays, and nothing is added.
  fs::create_directory(dir / "kept");
  dir.write("kept/a.txt", {7});
  Cli cli;
  cli.memoryImage("m.img", toneDisk()).failRead(10);
  EXPECT_EQ(cli.run({"export", "m.img", "-o", (dir / "kept").string()}).status, 1);
  EXPECT_EQ(filesIn(dir / "kept").size(), 1u);
}

// A folder that `export PIANO OTHER BASS --force` replaces: an old file
// under each name but BASS.wav, one of them a link to a file in another
// folder and one a link to no file; and a file the export leaves alone.
class ReplacedFolder {
 public:
  ReplacedFolder() : out_(dir_ / "out"), elsewhere_(dir_ / "elsewhere") {
    image_ = dir_.write("tones.img", toneDisk()).string();
    fs::create_directory(out_);
    fs::create_directory(elsewhere_);
    uint8_t old = 1;
    for (const char* name : {"PIANO.ton", "OTHER.wav", "OTHER.ton"}) {
      dir_.write(std::string("out/") + name, {old++, 0, 7});
    }
    dir_.write("elsewhere/piano.wav", {9, 9});
    fs::create_symlink("../elsewhere/piano.wav", out_ / "PIANO.wav");
    fs::create_symlink("../elsewhere/bass.ton", out_ / "BASS.ton");
    dir_.write("out/notes.txt", {'n'});
  }
  const fs::path& out() const { return out_; }

  // Every name under both folders, hidden ones too, with its bytes or
  // where it links to.
  std::map<std::string, std::string> state() const {
    std::map<std::string, std::string> names;
    for (const fs::path& folder : {out_, elsewhere_}) {
      for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().lexically_relative(dir_.path()).string();
        if (e.is_symlink()) {
          names[name] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
          const std::vector<uint8_t> bytes = ScratchDir::read(e.path());
          names[name] = std::string(bytes.begin(), bytes.end());
        } else {
          names[name] = "folder";
        }
      }
    }
    return names;
  }
  // The bytes of each file the export names, through the links.
  std::map<std::string, std::vector<uint8_t>> exported() const {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const char* name :
         {"PIANO.wav", "PIANO.ton", "OTHER.wav", "OTHER.ton", "BASS.wav", "BASS.ton"}) {
      files[name] = ScratchDir::read(out_ / name);
    }
    return files;
  }
  CliResult exportWith(FileOps* ops) const {
    Cli cli;
    cli.fileOps = ops;
    return cli.run({"export", image_, "PIANO", "OTHER", "BASS", "-o", out_.string(), "--force"});
  }

 private:
  ScratchDir dir_;
  fs::path out_;
  fs::path elsewhere_;
  std::string image_;
};

TEST(CliExport, AFailureWhileTheFilesTakeTheirNamesLeavesTheFolderAsItWas) {
  // A file system with hard links, and one without (FAT), where the old
  // files are kept as copies.
  for (const int refusedLinks : {0, EPERM}) {
    int calls = 0;
    std::map<std::string, std::string> replaced;
    {
      ReplacedFolder folder;
      FaultyOps counting;
      counting.refusedLinks = refusedLinks;
      CliResult r = folder.exportWith(&counting);
      ASSERT_EQ(r.status, 0) << r.err;
      calls = counting.calls;
      replaced = folder.state();
      EXPECT_EQ(replaced.at("out/PIANO.wav"), "-> ../elsewhere/piano.wav") << "the link stays";
      EXPECT_EQ(replaced.at("out/BASS.ton").substr(0, 4), "RTON") << "a link to no file goes";
    }
    // The last calls flush the two folders once every name is given: they fail nothing.
    constexpr int kFlushes = 2;
    ASSERT_GT(calls, kFlushes + 6);
    for (int k = 1; k <= calls; ++k) {
      const std::string what =
          "links refused " + std::to_string(refusedLinks) + ", call " + std::to_string(k);
      ReplacedFolder folder;
      const auto before = folder.state();
      FaultyOps failing(FaultyOps::Mode::FailAt, k, EIO);
      failing.refusedLinks = refusedLinks;
      CliResult r = folder.exportWith(&failing);
      if (k > calls - kFlushes) {
        EXPECT_EQ(r.status, 0) << what << r.err;
        EXPECT_EQ(folder.state(), replaced) << what;
        continue;
      }
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_TRUE(r.err.starts_with("tonarc: " + folder.out().string() + "/")) << r.err;
      EXPECT_TRUE(r.err.ends_with(": cannot write: Input/output error; " + folder.out().string() +
                                  " is as it was\n"))
          << what << ": " << r.err;
      EXPECT_EQ(folder.state(), before) << what;
    }
  }
}

TEST(CliExport, ALastingFailureSaysWhatIsNotPutBackAndKeepsTheOldFiles) {
  ReplacedFolder clean;
  const auto old = clean.exported();
  ASSERT_EQ(clean.exportWith(nullptr).status, 0);
  const auto fresh = clean.exported();
  const std::regex kept(R"(([^ ,:]+) is new \(its old file is kept as ([^)]+)\))");
  bool somePutBackFailed = false;
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 100) << "the failures never reach the end";
    ReplacedFolder folder;
    // Every call from the k-th on fails: the names taken back fail too.
    FaultyOps failing(FaultyOps::Mode::FailFrom, k, EIO);
    CliResult r = folder.exportWith(&failing);
    if (r.status == 0) break;
    const auto now = folder.exported();
    for (const auto& [name, bytes] : now) {
      EXPECT_TRUE(bytes == old.at(name) || bytes == fresh.at(name)) << name << ", call " << k;
    }
    std::map<std::string, std::vector<uint8_t>> keptAs;
    for (std::sregex_iterator m(r.err.begin(), r.err.end(), kept), end; m != end; ++m) {
      keptAs[fs::path((*m)[1].str()).filename().string()] = ScratchDir::read((*m)[2].str());
    }
    somePutBackFailed |= !keptAs.empty();
    // What a target lost is in the staging folder the message names.
    for (const auto& [name, bytes] : now) {
      if (bytes == old.at(name)) continue;
      if (name == "BASS.wav") {
        EXPECT_NE(r.err.find(folder.out().string() + "/BASS.wav is new (it could not be removed)"),
                  std::string::npos)
            << r.err;
        continue;
      }
      ASSERT_EQ(keptAs.count(name), 1u) << name << ", call " << k << ": " << r.err;
      EXPECT_EQ(keptAs[name], old.at(name)) << name << ", call " << k;
    }
    EXPECT_NE(r.err.find(now == old ? " is as it was\n" : " is not as it was: "), std::string::npos)
        << r.err;
    // Once the medium is good again, an export goes through.
    EXPECT_EQ(folder.exportWith(nullptr).status, 0) << "call " << k;
    EXPECT_TRUE(folder.exported() == fresh) << "call " << k;
  }
  EXPECT_TRUE(somePutBackFailed);
}

TEST(CliDump, WritesTheFileZWrites) {
  ScreenRun screen(toneDisk());
  screen.keys("z");
  const std::vector<uint8_t> want = ScratchDir::read(screen.waves() / "repair.wav");
  ASSERT_EQ(want.size(), 884780u);

  ScratchDir dir;
  const std::string image = dir.write("tones.img", toneDisk()).string();
  const std::string wav = (dir / "all.wav").string();
  Cli cli;
  cli.errIsTerminal = true;
  CliResult r = cli.run({"dump", image, wav});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("\rdumping " + image + ": "), std::string::npos) << "progress on a terminal";
  EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\x1b[K") << "and cleared";
  EXPECT_EQ(ScratchDir::read(wav), want);

  cli.errIsTerminal = false;
  r = cli.run({"dump", image, wav});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + wav + ": already exists (--force replaces it)\n");
  dir.write("all.wav", {1});
  r = cli.run({"dump", image, wav, "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ScratchDir::read(wav), want);
  EXPECT_EQ(filesIn(dir.path()).size(), 2u);

  // '-' is standard output, not a file of that name.
  r = cli.run({"dump", image, "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(std::vector<uint8_t>(r.out.begin(), r.out.end()), want);
  EXPECT_FALSE(fs::exists("-"));
}

TEST(CliDump, ABadSectorFailsTheDumpUnlessItIsToBeIgnored) {
  ScratchDir dir;
  const std::string wav = (dir / "all.wav").string();
  {
    Cli cli;
    FakeDiskette& floppy = cli.floppy();
    floppy.disk = toneDisk();
    floppy.failAlways(diskstatus::kBadCrc);
    CliResult r = cli.run({"dump", "/dev/fd0", wav});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err.rfind(
            "tonarc: /dev/fd0: sector 144: bad sector (--ignore-bad-sectors reads it as zeros)", 0),
        0u)
        << r.err;
    EXPECT_TRUE(filesIn(dir.path()).empty());
  }
  Cli cli;
  FakeDiskette& floppy = cli.floppy();
  floppy.disk = toneDisk();
  floppy.failAlways(diskstatus::kBadCrc);
  CliResult r = cli.run({"dump", "/dev/fd0", wav, "--ignore-bad-sectors"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("tonarc: /dev/fd0: sector 144: bad sector, taken as zeros\n"),
            std::string::npos);
  const std::vector<uint8_t> file = ScratchDir::read(wav);
  ASSERT_EQ(file.size(), 884780u);
  EXPECT_TRUE(std::all_of(file.begin() + 44, file.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace tonarc::testing
