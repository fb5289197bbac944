#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <filesystem>
#include <thread>

#include "cli/cli.h"
#include "cli_support.h"
#include "media/files.h"
#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "volume/tone_record.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// Three tones: a main tone and its subtone in bank A, a 15 kHz tone in B.
DiskBuilder librarySample() {
  DiskBuilder disk;
  disk.tone(0, "PIANO1", 0, 0, 5)
      .addresses(0, 0, 61439, 30000)
      .blockByte(0, tone::kLoopMode, 0)
      .tone(1, "PIANO1HI", 0, 0, 5, 0)
      .addresses(1, 100, 20000, 150)
      .blockByte(1, tone::kLoopMode, 2)
      .tone(20, "BASS  ", 1, 0, 7, -1, 1)
      .addresses(20, 0, 86015, 86015)
      .blockByte(20, tone::kLoopMode, 3)
      .memo({"STRINGS", "vol. 2", "", "", "1991"});
  return disk;
}

TEST(CliList, ShowsTheDiskAndEveryUsedSlotInColumns) {
  ScratchDir dir;
  fs::path image = librarySample().writeTo(dir / "lib.sdk");
  Cli cli;
  CliResult r = cli.run({"list", image.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string want = image.string() + "\n" +
                           "  model      W-30\n"
                           "  disk type  Sound & Song disk\n"
                           "  memo       |STRINGS     |\n"
                           "             |vol. 2      |\n"
                           "             |            |\n"
                           "             |            |\n"
                           "             |1991        |\n"
                           "  free units A 13, B 11\n"
                           "  slot  name      bank  first  units  subtone of   rate  start    end   loop  loop mode\n"
                           "     1  PIANO1    A         0      5           -  30kHz      0  61439  30000  Forward\n"
                           "     2  PIANO1HI  A         0      5           1  30kHz    100  20000    150  One Shot\n"
                           "    21  BASS      B         0      7           -  15kHz      0  86015  86015  Reverse\n";
  EXPECT_EQ(r.out, want);
}

TEST(CliList, JsonHasOneObjectPerImageWithEveryKey) {
  ScratchDir dir;
  fs::path one = librarySample().writeTo(dir / "one.img");
  fs::path two = DiskBuilder().writeTo(dir / "two.img");
  Cli cli;
  CliResult r = cli.run({"list", one.string(), two.string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = r.json();
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 2u);
  const auto& first = j[0];
  EXPECT_EQ(first.begin().key(), "schema");
  EXPECT_EQ(first["schema"], 1);
  EXPECT_EQ(first["path"], one.string());
  EXPECT_EQ(first["model"], "W-30");
  EXPECT_EQ(first["disk_type"], "sound_and_song");
  EXPECT_EQ(first["memo"], (nlohmann::ordered_json{"STRINGS     ", "vol. 2      ", "            ",
                                                   "            ", "1991        "}));
  EXPECT_EQ(first["free_units"]["a"], 13);
  EXPECT_EQ(first["free_units"]["b"], 11);
  ASSERT_EQ(first["tones"].size(), 3u);
  const auto& main = first["tones"][0];
  EXPECT_EQ(main["slot"], 1);
  EXPECT_EQ(main["name"], "PIANO1");
  EXPECT_EQ(main["bank"], 0);
  EXPECT_EQ(main["bank_name"], "A");
  EXPECT_EQ(main["first_unit"], 0);
  EXPECT_EQ(main["units"], 5);
  EXPECT_TRUE(main["subtone_of"].is_null());
  EXPECT_EQ(main["sample_rate"], 30000);
  EXPECT_EQ(main["start"], 0);
  EXPECT_EQ(main["end"], 61439);
  EXPECT_EQ(main["loop"], 30000);
  EXPECT_EQ(main["loop_mode"], 0);
  EXPECT_EQ(main["loop_mode_name"], "Forward");
  EXPECT_EQ(first["tones"][1]["subtone_of"], 1);
  EXPECT_EQ(first["tones"][1]["loop_mode"], 2);
  EXPECT_EQ(first["tones"][1]["loop_mode_name"], "One Shot");
  EXPECT_EQ(first["tones"][2]["name"], "BASS");  // trailing blanks go
  EXPECT_EQ(first["tones"][2]["bank"], 1);
  EXPECT_EQ(first["tones"][2]["bank_name"], "B");
  EXPECT_EQ(first["tones"][2]["sample_rate"], 15000);
  EXPECT_EQ(first["tones"][2]["loop_mode_name"], "Reverse");
  EXPECT_EQ(j[1]["tones"].size(), 0u);
  EXPECT_EQ(j[1]["free_units"]["a"], 18);
}

// Every object a JSON document or line is made of starts with the schema
// version, the error objects too, and every key is snake_case.
TEST(CliJson, EveryDocumentCarriesTheSchemaFirstAndSnakeCaseKeys) {
  ScratchDir dir;
  const std::string image = librarySample().writeTo(dir / "lib.img").string();
  const std::string missing = (dir / "missing.img").string();
  Cli cli;
  std::function<void(const nlohmann::ordered_json&, const std::string&)> keysOf =
      [&](const nlohmann::ordered_json& j, const std::string& where) {
        if (j.is_array()) {
          for (const auto& e : j) keysOf(e, where);
          return;
        }
        if (!j.is_object()) return;
        for (const auto& [key, value] : j.items()) {
          EXPECT_TRUE(std::all_of(key.begin(), key.end(),
                                  [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
              << where << ": " << key;
          keysOf(value, where);
        }
      };
  auto documents = [&](const std::vector<std::string>& args, bool lines) {
    CliResult r = cli.run(args);
    EXPECT_NE(r.out, "") << args[0] << r.err;
    std::vector<nlohmann::ordered_json> found;
    if (lines) {
      std::istringstream in(r.out);
      for (std::string line; std::getline(in, line);) found.push_back(nlohmann::ordered_json::parse(line));
    } else {
      nlohmann::ordered_json j = r.json();
      if (j.is_array()) {
        for (const auto& e : j) found.push_back(e);
      } else {
        found.push_back(j);
      }
    }
    return found;
  };
  const std::vector<std::pair<std::vector<std::string>, bool>> runs = {
      {{"list", image, missing, "--json"}, false},
      {{"show", image, "1", "--json"}, false},
      {{"patches", image, "--json"}, false},
      {{"songs", image, "--json"}, false},
      {{"catalogue", dir.path().string(), missing, "--json"}, false},
      {{"catalogue", dir.path().string(), missing, "--json-lines"}, true},
  };
  for (const auto& [args, lines] : runs) {
    const std::vector<nlohmann::ordered_json> found = documents(args, lines);
    ASSERT_FALSE(found.empty()) << args[0];
    for (const nlohmann::ordered_json& j : found) {
      ASSERT_TRUE(j.is_object()) << args[0];
      EXPECT_EQ(j.begin().key(), "schema") << args[0] << " " << j.dump();
      EXPECT_EQ(j["schema"], 1) << args[0];
      keysOf(j, args[0] + (lines ? " --json-lines" : ""));
    }
  }
}

TEST(CliList, ADiskOfAnotherModelShowsWhatItIsWithoutTones) {
  ScratchDir dir;
  DiskBuilder disk;
  disk.header("S-50    ", "S-50 System Disk               ").tone(0, "HIDDEN", 0, 0, 3);
  fs::path image = disk.writeTo(dir / "s50.img");
  Cli cli;
  CliResult r = cli.run({"list", image.string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = r.json()[0];
  EXPECT_EQ(j["model"], "S-50");
  EXPECT_EQ(j["disk_type"], "other");
  EXPECT_TRUE(j["memo"].is_null());
  EXPECT_TRUE(j["free_units"].is_null());
  EXPECT_EQ(j["tones"].size(), 0u);
}

TEST(CliList, WhatCannotBeListedIsSaidOnStderrAndTheOthersAreListed) {
  ScratchDir dir;
  fs::path good = DiskBuilder().writeTo(dir / "good.img");
  std::vector<uint8_t> truncated = DiskBuilder().bytes();
  truncated.resize(100000);
  dir.write("short.img", truncated);
  dir.write("notes.txt", std::vector<uint8_t>(1000, 'x'));
  dir.write("zeros.img", std::vector<uint8_t>(kDiskBytes));
  fs::create_directory(dir / "folder.img");
  ::mkfifo((dir / "pipe.img").c_str(), 0644);
  fs::path busy = DiskBuilder().writeTo(dir / "busy.img");
  auto held = ImageFile::open(busy);  // as an open panel holds it
  ASSERT_TRUE(std::holds_alternative<ImageFile>(held));

  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"missing.img", "no such file"},
      {"notes.txt", "not a disk image: 1,000 bytes, an image has 737,280"},
      {"short.img", "truncated image: 100,000 of 737,280 bytes"},
      {"zeros.img",
       "not a W-30-family disk: its header names no W-30, S-550, S-500, S-330, S-50 or S-10"},
      {"folder.img", "is a directory, not a disk image"},
      {"pipe.img", "not a regular file or block device"},
      {"busy.img", "image is busy: another program has it open"},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / c.file).string();
    Cli cli;
    CliResult r = cli.run({"list", path, good.string(), "--json"});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.err, "tonarc: " + path + ": " + c.message + "\n") << c.file;
    auto j = r.json();
    ASSERT_EQ(j.size(), 2u) << c.file;
    EXPECT_EQ(j[0]["path"], path);
    EXPECT_EQ(j[0]["error"], c.message);
    EXPECT_EQ(j[1]["path"], good.string());
    EXPECT_EQ(j[1]["model"], "W-30");
  }
}

// --wait, which every subcommand takes, waits for an image another command
// holds instead of failing; with SECONDS, at most that long.
TEST(CliList, WaitsForABusyImageWhenAskedTo) {
  using namespace std::chrono_literals;
  ScratchDir dir;
  const std::string busy = DiskBuilder().writeTo(dir / "busy.img").string();
  {
    auto held = ImageFile::open(busy);
    ASSERT_TRUE(std::holds_alternative<ImageFile>(held));
    CliResult r = Cli().run({"list", busy, "--wait=0.1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tonarc: " + busy + ": image is busy: another program has it open\n");
  }
  auto held = ImageFile::open(busy);
  ASSERT_TRUE(std::holds_alternative<ImageFile>(held));
  std::thread holder([&held] {
    std::this_thread::sleep_for(200ms);
    std::get<ImageFile>(held).close();
  });
  CliResult r = Cli().run({"list", busy, "--wait"});
  holder.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Sound & Song"), std::string::npos) << r.out;

  for (const char* command : {"list", "delete", "new", "recover", "song-in", "stick"}) {
    CliResult bad = Cli().run({command, "--wait=soon"});
    EXPECT_EQ(bad.status, 2) << command;
    EXPECT_NE(bad.err.find("--wait: 'soon' is not a number of seconds"), std::string::npos)
        << command << ": " << bad.err;
  }
}

// A name the file system refuses, the image's own or its journal's, is
// that image's problem: the images before and after it are listed. A reader
// needs no journal, so only a name that cannot be opened at all stops it; a
// writer refuses an image whose journal could not be made safely.
TEST(CliList, ANameTheFileSystemRefusesIsThatImagesProblem) {
  ScratchDir dir;
  fs::path first = DiskBuilder().writeTo(dir / "first.img");
  fs::path last = DiskBuilder().writeTo(dir / "last.img");
  const std::string longName = std::string(250, 'n') + ".img";
  DiskBuilder().writeTo(dir / longName);
  DiskBuilder().writeTo(dir / "looped.img");
  fs::create_symlink("looped.img-journal", dir / "looped.img-journal");
  fs::create_symlink("self.img", dir / "self.img");
  struct Case {
    std::string file;
    std::string read;  // what list says; empty when it lists the image
    std::string written;  // what memo --set says
  };
  const Case cases[] = {
      {longName, "",
       "the name is too long: its journal's name would have 262 bytes, the folder allows 255"},
      {"looped.img", "",
       "cannot open: looped.img-journal is a symbolic link, not a journal; nothing was applied: "
       "remove it to keep the image as it is"},
      {"self.img", "Too many levels of symbolic links", "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = (dir / c.file).string();
    Cli cli;
    CliResult r = cli.run({"list", first.string(), path, last.string(), "--json"});
    EXPECT_EQ(r.status, c.read.empty() ? 0 : 1);
    EXPECT_EQ(r.err, c.read.empty() ? "" : "tonarc: " + path + ": " + c.read + "\n");
    auto j = r.json();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0]["model"], "W-30");
    EXPECT_EQ(j[1]["path"], path);
    if (c.read.empty()) {
      EXPECT_EQ(j[1]["model"], "W-30");
    } else {
      EXPECT_EQ(j[1]["error"], c.read);
    }
    EXPECT_EQ(j[2]["model"], "W-30");
    CliResult w = cli.run({"memo", path, "--set", "NEW"});
    EXPECT_EQ(w.status, 1);
    EXPECT_EQ(w.err, "tonarc: " + path + ": " + c.written + "\n");
  }
}

// A name's escape and bell bytes never reach the terminal raw; JSON keeps
// the name as it is.
TEST(CliList, ControlBytesOfANameAreShownEscaped) {
  ScratchDir dir;
  const std::string hostile = "\x1b]0;owned\x07\x1b[2J.img";
  const std::string shown = "\\x1b]0;owned\\x07\\x1b[2J.img";
  fs::path image = DiskBuilder().writeTo(dir / hostile);
  const std::string missing = (dir / ("gone\x1b[31m.img")).string();
  Cli cli;
  CliResult r = cli.run({"list", image.string(), missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines(r.out).at(0), (dir / shown).string());
  EXPECT_EQ(r.err, "tonarc: " + (dir / "gone\\x1b[31m.img").string() + ": no such file\n");
  r = cli.run({"list", image.string(), missing, "--json"});
  EXPECT_EQ(r.json()[0]["path"], image.string());
  EXPECT_EQ(r.json()[1]["path"], missing);
}

TEST(CliList, AReadThatFailsFailsTheListingNamingTheSector) {
  // identify, memo, tone parameter area, tone directory: in that order.
  const int sectors[] = {0, 134, 135, 143};
  for (int k = 1; k <= 4; ++k) {
    Cli cli;
    cli.memoryImage("disk.img", librarySample().bytes()).failRead(k);
    CliResult r = cli.run({"list", "disk.img"});
    EXPECT_EQ(r.status, 1) << k;
    EXPECT_EQ(r.out, "") << k;
    EXPECT_EQ(r.err, "tonarc: disk.img: sector " + std::to_string(sectors[k - 1]) +
                         ": Input/output error\n")
        << k;
  }
}

TEST(CliList, AFloppyBadSectorFailsUnlessIgnoredAndAnEmptyDriveFails) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::function<void(FakeDiskette&)> fault;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"bad memo sector", {}, [](FakeDiskette& f) {
         f.failNext(diskstatus::kOk, 1);  // the header
         f.failNext(diskstatus::kBadCrc, 100);
       },
       1, "tonarc: /dev/fd0: sector 134: bad sector (--ignore-bad-sectors reads it as zeros)\n"},
      {"bad memo sector ignored", {"--ignore-bad-sectors"}, [](FakeDiskette& f) {
         f.failNext(diskstatus::kOk, 1);
         f.failNext(diskstatus::kBadCrc, 5);
       },
       0, "tonarc: /dev/fd0: sector 134: bad sector, taken as zeros\n"},
      {"no disk", {}, [](FakeDiskette& f) { f.failAlways(diskstatus::kTimeout); }, 1,
       "tonarc: /dev/fd0: no disk in the drive\n"},
  };
  for (const Case& c : cases) {
    Cli cli;
    FakeDiskette& floppy = cli.floppy("/dev/fd0");
    floppy.disk = librarySample().bytes();
    c.fault(floppy);
    std::vector<std::string> args = {"list", "/dev/fd0", "--json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(floppy.writes, 0) << c.what;
    if (c.status == 0) {
      auto j = r.json()[0];
      EXPECT_EQ(j["memo"][0], "            ") << c.what;  // the zeros read as blanks
      EXPECT_EQ(j["tones"].size(), 3u) << c.what;
    }
  }
}

TEST(CliList, UsageErrorsExitWith2) {
  const std::vector<std::vector<std::string>> cases = {
      {"list"}, {"list", "--bogus", "x.img"}, {"lst", "x.img"},
      {"memo", "x", "--set", "a", "b", "c", "d", "e", "f"}};
  for (const auto& args : cases) {
    Cli cli;
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err.rfind("tonarc: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(cli.opened.empty());
  }
}

}  // namespace
}  // namespace tonarc::testing

namespace tonarc::testing {
namespace {

// Bold only for a terminal that can show it and a user who has not asked
// for plain text; cursor moves only on a terminal that is not dumb.
TEST(CliTerminalUse, NoColorAndDumbTerminalsGetPlainText) {
  struct Case {
    bool outTty, errTty;
    const char* noColor;
    const char* term;
    bool emphasis, progress;
  };
  const Case cases[] = {
      {true, true, nullptr, "xterm-256color", true, true},
      {true, true, "1", "xterm", false, true},
      {true, true, "", "xterm", true, true},  // set but empty: no-color.org says it does not count
      {true, true, nullptr, "dumb", false, false},
      {false, false, nullptr, "xterm", false, false},
      {true, false, nullptr, nullptr, true, false},
  };
  for (const Case& c : cases) {
    const cli::TerminalUse use = cli::terminalUse(c.outTty, c.errTty, c.noColor, c.term);
    EXPECT_EQ(use.outEmphasis, c.emphasis) << (c.noColor ? c.noColor : "-") << " " << (c.term ? c.term : "-");
    EXPECT_EQ(use.errProgress, c.progress) << (c.noColor ? c.noColor : "-") << " " << (c.term ? c.term : "-");
  }
}

}  // namespace
}  // namespace tonarc::testing
