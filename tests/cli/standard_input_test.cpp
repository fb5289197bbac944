// "-" as IMAGE: an image read whole from standard input by the commands
// that only read, opened as a file of those bytes would be; the commands
// that write an image refuse it.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.h"
#include "media/hfe_file.h"
#include "song/song_support.h"
#include "support/disk_builder.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kInstrumentHfe = fs::path(TONARC_TEST_DATA) / "disks/w30-blank-from-instrument.hfe";

// Slots 0 and 3 are filled and 1 and 2 left free. The "show 2" case below depends on that gap, so
// a tone added there would turn its refusal into an ordinary listing.
std::vector<uint8_t> toneDisk() {
  DiskBuilder disk;
  disk.noisySamples(3)
      .tone(0, "PIANO", 0, 0, 2)
      .addresses(0, 100, 30000, 2000)
      .tone(3, "SUB", 0, 0, 2, 0)
      .memo({"FROM A PIPE"});
  return disk.bytes();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the text just put in, so a replacement that itself contains `from` is
  // not replaced again. `from` must not be empty: an empty string is found at every position and
  // the loop would not end.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(CliStandardInput, TheReadersGiveWhatTheyGiveForTheFile) {
  ScratchDir dir;
  const std::vector<uint8_t> tones = toneDisk();
  const std::vector<uint8_t> songs = diskWithThreeSongs();
  const std::string toneImage = dir.write("tones.img", tones).string();
  const std::string songImage = dir.write("songs.img", songs).string();
  // Piped HFE bytes are paired below with the raw file of the same disk, so that case also shows
  // the format is told from the bytes: "-" has no extension to go by.
  const std::vector<uint8_t> toneHfe = std::get<std::vector<uint8_t>>(hfeFromRaw(tones));
  struct Case {
    std::vector<std::string> args;  // "{I}" for the image
    const std::vector<uint8_t>* piped;
    const std::string* image;
  };
  const Case cases[] = {
      {{"list", "{I}"}, &tones, &toneImage},
      {{"list", "{I}", "--json"}, &tones, &toneImage},
      {{"list", "{I}", "--json"}, &toneHfe, &toneImage},
      {{"show", "{I}", "PIANO", "--json"}, &tones, &toneImage},
      {{"show", "{I}", "2"}, &tones, &toneImage},  // a free slot: the same refusal
      {{"patches", "{I}"}, &tones, &toneImage},
      {{"memo", "{I}"}, &tones, &toneImage},
      {{"dump", "{I}", "-"}, &tones, &toneImage},
      {{"songs", "{I}", "--json"}, &songs, &songImage},
      {{"song-out", "{I}", "2", "-"}, &songs, &songImage},
      {{"list", "{I}"}, &songs, &songImage},
  };
  for (const Case& c : cases) {
    // Each call starts from a fresh copy of the case's arguments, so one row serves both runs:
    // {"list", "{I}"} becomes "list <path>" first and "list -" second.
    auto with = [&](const std::string& image) {
      std::vector<std::string> args = c.args;
      for (std::string& a : args) a = replaced(a, "{I}", image);
      return args;
    };
    const std::string what = c.args[0] + " " + c.args.back();
    const CliResult fromFile = Cli().run(with(*c.image));
    Cli cli;
    cli.input = *c.piped;
    const CliResult piped = cli.run(with("-"));
    EXPECT_EQ(piped.status, fromFile.status) << what << piped.err;
    // Output that names the image differs between the runs by that name alone. Putting "-" where
    // the path stood in the file's output makes the rest comparable character for character.
    EXPECT_EQ(piped.out, replaced(fromFile.out, *c.image, "-")) << what;
    EXPECT_EQ(piped.err, replaced(fromFile.err, *c.image, "-")) << what;
    EXPECT_EQ(cli.inputReads, 1) << what;
  }

  // Export's files are the file's.
  Cli cli;
  cli.input = tones;
  // Both exports must succeed before the folders are compared, hence ASSERT; the loop below would
  // otherwise report missing files instead of the failed command.
  ASSERT_EQ(cli.run({"export", "-", "-o", (dir / "piped").string()}).status, 0);
  ASSERT_EQ(Cli().run({"export", toneImage, "-o", (dir / "file").string()}).status, 0);
  for (const char* name : {"PIANO.wav", "PIANO.ton", "SUB.wav", "SUB.ton"}) {
    EXPECT_EQ(ScratchDir::read(dir / "piped" / name), ScratchDir::read(dir / "file" / name))
        << name;
  }
  // Read once, however often it is named.
  cli.inputReads = 0;
  // The count was set back to 0 because the export above used the same Cli. One read has to serve
  // both "-" arguments, and each still gets its own entry in the array.
  CliResult twice = cli.run({"list", "-", "-", "--json"});
  EXPECT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(twice.json().size(), 2u);
  EXPECT_EQ(cli.inputReads, 1);
  // Nothing made beside the images: no journal, no file named "-".
  EXPECT_FALSE(fs::exists("-"));
  // "--journal" is "-" with "-journal" appended. Both names are relative, so they are looked for
  // in the directory the test runs in, not in a ScratchDir.
  EXPECT_FALSE(fs::exists("--journal"));
}

TEST(CliStandardInput, AnHfeImagesBadSectorsAreAskedAboutAsInTheFile) {
  ScratchDir dir;
  const std::string hfe = kInstrumentHfe.string();
  // The first pass leaves the flag out and both conversions are refused with status 1; the second
  // adds it and both succeed with status 0.
  for (bool ignore : {false, true}) {
    std::vector<std::string> file = {"convert", hfe, (dir / "file.img").string()};
    std::vector<std::string> piped = {"convert", "-", (dir / "piped.img").string()};
    if (ignore) {
      file.push_back("--ignore-bad-sectors");
      piped.push_back("--ignore-bad-sectors");
    }
    const CliResult fromFile = Cli().run(file);
    Cli cli;
    cli.input = ScratchDir::read(kInstrumentHfe);
    const CliResult fromInput = cli.run(piped);
    EXPECT_EQ(fromInput.status, fromFile.status) << ignore;
    // Comparing the two runs alone would pass if both went wrong in the same way, so the expected
    // status is also stated outright.
    EXPECT_EQ(fromInput.status, ignore ? 0 : 1);
    EXPECT_EQ(fromInput.err, replaced(fromFile.err, hfe, "-")) << ignore;
    EXPECT_EQ(ScratchDir::read(dir / "piped.img"), ScratchDir::read(dir / "file.img")) << ignore;
  }
}

TEST(CliStandardInput, WhatIsNoImageIsRefusedAsAFileOfItWouldBe) {
  std::vector<uint8_t> truncated = toneDisk();
  // A tenth of 737,280 bytes. The start of a real disk is still there, so the message is
  // "truncated image", whereas six 'x' bytes are "not a disk image".
  truncated.resize(73728);
  struct Case {
    // No value stands for a terminal, an empty vector for a pipe that delivers nothing; the two
    // get different messages.
    std::optional<std::vector<uint8_t>> input;
    std::string message;
  };
  const Case cases[] = {
      {std::vector<uint8_t>{}, "not a disk image: 0 bytes, an image has 737,280"},
      {std::vector<uint8_t>(6, 'x'), "not a disk image: 6 bytes, an image has 737,280"},
      {truncated, "truncated image: 73,728 of 737,280 bytes"},
      {std::vector<uint8_t>(cli::kLargestStreamedImage + 1, 0),
       "standard input holds more than 8,388,608 bytes: no disk image is that large"},
      {std::nullopt, "standard input is a terminal: give the image through a pipe or '<'"},
  };
  for (const Case& c : cases) {
    Cli cli;
    cli.input = c.input;
    CliResult r = cli.run({"list", "-"});
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err, "tonarc: -: " + c.message + "\n");
  }
  // A stream of exactly the cap is read, and judged by its bytes.
  Cli cli;
  // One byte less than the refused case above: the size limit is inclusive, so the complaint is
  // now about the size of an image and no longer about the stream.
  cli.input = std::vector<uint8_t>(cli::kLargestStreamedImage, 0);
  EXPECT_EQ(cli.run({"list", "-"}).err,
            "tonarc: -: not a disk image: 8,388,608 bytes, an image has 737,280\n");
}

TEST(CliStandardInput, TheCommandsThatWriteAnImageRefuseItAsAUsageError) {
  ScratchDir dir;
  const fs::path midi = dir.write("a.mid", smallSong());
  const std::string image = dir.write("tones.img", toneDisk()).string();
  const std::vector<std::vector<std::string>> cases = {
      {"set", "-", "1", "Name=X"},
      {"delete", "-", "1"},
      {"memo", "-", "--set", "NEW"},
      {"song-in", "-", midi.string()},
      {"format", "-"},
      {"new", "-"},
      {"recover", "-"},
      {"copy", image, "1", "-"},
      {"write", image, "-"},
  };
  for (const auto& args : cases) {
    Cli cli;
    // The input holds a good disk, so a refusal can only come from the command itself. With
    // inputReads at 0 below, it also has to come before anything is read.
    cli.input = toneDisk();
    CliResult r = cli.run(args);
    // Status 2 marks a usage error, unlike the 1 that unreadable images give. For copy and write
    // the "-" is the destination, and their source is a real file.
    EXPECT_EQ(r.status, 2) << args[0] << r.err;
    EXPECT_EQ(r.err, "tonarc: -: standard input is only read, and '" + args[0] +
                         "' writes its image: give an image file (try 'tonarc " + args[0] +
                         " --help')\n");
    EXPECT_EQ(cli.inputReads, 0) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
  }
  EXPECT_FALSE(fs::exists("-"));
}

}  // namespace
}  // namespace tonarc::testing
