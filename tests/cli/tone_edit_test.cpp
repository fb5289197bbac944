// show and set: one tone's parameters, as the tone editor shows and saves them.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.h"
#include "support/disk_builder.h"
#include "support/screen_run.h"
#include "volume/tone_fields.h"
#include "volume/volume.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// Tone 1 has every field away from its limits; tone 2 is its subtone, tone
// 3 a main tone in bank B at 15 kHz, tone 6 a second "BASS".
std::vector<uint8_t> editorDisk(bool secondBass = false) {
  DiskBuilder disk;
  disk.tone(0, "PIANO 1", 0, 0, 5)
      .tone(1, "PIANO 2", 0, 0, 5, 0)
      .tone(2, "BASS", 1, 0, 3, -1, 1)
      .addresses(0, 1234, 5000, 2500)
      .addresses(1, 5001, 9000, 5001)
      .blockByte(0, tone::kOrigTone, 61)
      .blockByte(0, tone::kLoopMode, 1)
      .blockByte(0, tone::kOutLevel, 100)
      .blockByte(0, tone::kPitchFollow, 0)
      .blockByte(0, tone::kFineTune, 0xF6)
      .blockByte(0, tone::kPitchLfo, 5)
      .blockByte(0, tone::kLfoRate, 88)
      .blockByte(0, tone::kLoopTune, 20)
      .blockByte(0, tone::kOutputAssign, 2);
  if (secondBass) disk.tone(5, "BASS", 1, 3, 1);
  return disk.bytes();
}

TEST(CliShow, TheEditorsFieldsByName) {
  ScratchDir dir;
  const std::string image = dir.write("e.img", editorDisk()).string();
  Cli cli;
  CliResult r = cli.run({"show", image, "PIANO 1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, image +
                       " slot 1: main tone, bank A, units 0-4, 30kHz\n"
                       "  field     value\n"
                       "  Name      PIANO 1\n"
                       "  OrigTone  C#4\n"
                       "  Start     1234\n"
                       "  End       5000\n"
                       "  Loop      2500\n"
                       "  Loopmode  Alternate\n"
                       "  Outlevel  100\n"
                       "  Pitch f.  Off\n"
                       "  FineTune  -10\n"
                       "  P.LFO     5\n"
                       "  LFO Rate  88\n"
                       "  LoopTune  20\n"
                       "  OUTAssig  3\n");

  r = cli.run({"show", image, "1", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = r.json();
  EXPECT_EQ(j["path"], image);
  EXPECT_EQ(j["slot"], 1);
  EXPECT_EQ(j.begin().key(), "schema");
  EXPECT_EQ(j["schema"], 1);
  EXPECT_EQ(j["bank"], 0);
  EXPECT_EQ(j["bank_name"], "A");
  EXPECT_EQ(j["subtone_of"], nullptr);
  EXPECT_EQ(j["loop_mode"], 1);
  EXPECT_EQ(j["loop_mode_name"], "Alternate");
  const nlohmann::ordered_json fields = {
      {"name", "PIANO 1"},   {"orig_tone", 61}, {"start", 1234},       {"end", 5000},
      {"loop", 2500},        {"loop_mode", 1},  {"out_level", 100},    {"pitch_follow", 0},
      {"fine_tune", -10},    {"pitch_lfo", 5},  {"lfo_rate", 88},      {"loop_tune", 20},
      {"output_assign", 3}};
  EXPECT_EQ(j["fields"], fields);

  // A subtone by its name with trailing blanks, and a tone at half rate.
  r = cli.run({"show", image, "PIANO 2  "});
  EXPECT_EQ(lines(r.out).at(0), image + " slot 2: subtone of slot 1, bank A, units 0-4, 30kHz");
  r = cli.run({"show", image, "3", "--json"});
  EXPECT_EQ(r.json()["sample_rate"], 15000);
  EXPECT_EQ(r.json()["fields"]["name"], "BASS");
}

TEST(CliShow, WhatItCannotShow) {
  ScratchDir dir;
  const std::string image = dir.write("e.img", editorDisk(true)).string();
  DiskBuilder system;
  system.header("W-30    ", "W-30 System Disk               ");
  const std::string systemDisk = dir.write("system.img", system.bytes()).string();
  const std::string notImage = dir.write("notes.txt", {'h', 'i'}).string();
  struct Case {
    std::string image, tone, err;
  };
  const Case cases[] = {
      {image, "BASS", image + ": the name \"BASS\" is taken by slots 3, 6: give the slot number"},
      {image, "bass", image + ": no tone is named \"bass\" (slots are numbered 1-32)"},
      {image, "4", image + ": slot 4 holds no tone"},
      {image, "33", image + ": no tone is named \"33\" (slots are numbered 1-32)"},
      {(dir / "missing.img").string(), "1", (dir / "missing.img").string() + ": no such file"},
      {notImage, "1", notImage + ": not a disk image: 2 bytes, an image has 737,280"},
      {systemDisk, "1",
       systemDisk +
           ": holds no tones (W-30 System disk): tones are on W-30 and S-550 Sound & Song disks"},
  };
  for (const Case& c : cases) {
    Cli cli;
    CliResult r = cli.run({"show", c.image, c.tone});
    EXPECT_EQ(r.status, 1) << c.tone;
    EXPECT_EQ(r.out, "") << c.tone;
    EXPECT_EQ(r.err, "tonarc: " + c.err + "\n") << c.tone;
  }
}

TEST(CliSet, WritesWhatTheEditorSaves) {
  // Each: the editor's keys after Enter opens it on slot 1 (then Esc and
  // Enter save), and the same change as set takes it.
  struct Case {
    const char* keys;
    std::vector<std::string> set;
  };
  const Case cases[] = {
      {"vvvvvv\r99\r", {"Outlevel=99"}},
      {"\rGRAND\r", {"Name=GRAND"}},
      {"\rA\r", {"name=A"}},
      {"vvvvv>>", {"Loopmode=reverse"}},
      {"vvvvv<", {"LOOPMODE=forward"}},
      {"vvvvv<", {"Loopmode=0"}},
      {"v>>>", {"OrigTone=E-4"}},
      {"v>>>", {"OrigTone=64"}},
      {"v>>>", {"OrigTone=E4"}},
      {"v>>>", {"OrigTone=Fb4"}},
      {"v>>", {"OrigTone=d#4"}},
      {"v>>", {"OrigTone=Eb4"}},
      {"v<", {"OrigTone=C4"}},
      {"v>>>>>>>>>>>", {"OrigTone=C5"}},
      {"v>>>>>>>>>>", {"OrigTone=B4"}},
      {"v>>>>>>>>>>", {"OrigTone=H-4"}},
      {"vvvvvvv>", {"Pitchf.=on"}},
      {"vvvvvvvv\r-5\r", {"FineTune=-5"}},
      {"vvvvvvvvvvvv>>>>>", {"OUTAssig=8"}},
      {"vv\r0\rv\r36863\rv\r100\r", {"Start=0", "End=36863", "Loop=100"}},
      {"vvvvvvvvv\r127\rv\r0\rv\r-63\r", {"P.LFO=127", "lforate=0", "LoopTune=-63"}},
      // The keys of show --json name the same fields.
      {"vvvvv>>", {"loop_mode=reverse"}},
      {"v>>>", {"orig_tone=E4"}},
      {"vvvvvvv>", {"pitch_follow=on"}},
      {"vvvvvvvvvvvv>>>>>", {"Output_Assign=8"}},
      {"vvvvvvvvv\r127\rv\r0\rv\r-63\r", {"pitch_lfo=127", "lfo_rate=0", "loop_tune=-63"}},
  };
  for (const Case& c : cases) {
    ScreenRun screen(editorDisk());
    screen.keys(std::string("\r") + c.keys + "\x1b\r");
    ASSERT_NE(screen.floppy.disk, editorDisk()) << c.keys;

    ScratchDir dir;
    const std::string image = dir.write("e.img", editorDisk()).string();
    Cli cli;
    std::vector<std::string> args = {"set", image, "1"};
    args.insert(args.end(), c.set.begin(), c.set.end());
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, 0) << c.set[0] << r.err;
    EXPECT_EQ(r.out + r.err, "") << c.set[0];
    EXPECT_EQ(ScratchDir::read(image), screen.floppy.disk) << c.set[0];
  }
}

TEST(CliSet, AValueRefusedLeavesTheDiskAsItWas) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // after "tonarc: "
  };
  const std::string image = "e.img";
  const Case cases[] = {
      {{"Outlevel=128"}, 1, "e.img: Outlevel=128: Outlevel takes 0-127"},
      {{"Outlevel=99", "FineTune=64"}, 1, "e.img: FineTune=64: FineTune takes -64-63"},
      {{"Start=x"}, 1, "e.img: Start=x: Start takes 0-" + std::to_string(tone::kBankSamples)},
      {{"OUTAssig=0"}, 1, "e.img: OUTAssig=0: OUTAssig takes 1-8"},
      {{"OrigTone=X4"},
       1,
       "e.img: OrigTone=X4: OrigTone takes a note (A4, A-4, A#4, Bb4; C4 is middle C) or its MIDI "
       "number 0-255"},
      {{"OrigTone=C#10"}, 1, "e.img: OrigTone=C#10: OrigTone takes a note (A4, A-4, A#4, Bb4; C4 is "
       "middle C) or its MIDI number 0-255"},
      {{"Loopmode=sideways"},
       1,
       "e.img: Loopmode=sideways: Loopmode takes forward, alternate, one-shot or reverse (0-3)"},
      {{"Name=NINECHARS"}, 1, "e.img: Name=NINECHARS: Name takes a name of 1-8 characters"},
      {{"Name="}, 1, "e.img: Name=: Name takes a name of 1-8 characters"},
      {{"Name=\xe2\x82\xac"},
       1,
       "e.img: Name=\xe2\x82\xac: the name holds a character the disk cannot store"},
      {{"Volume=3"},
       2,
       "FIELD=VALUE: no field is named 'Volume' (fields: Name, OrigTone, Start, End, Loop, "
       "Loopmode, "
       "Outlevel, Pitchf., FineTune, P.LFO, LFORate, LoopTune, OUTAssig) (try 'tonarc set "
       "--help')"},
      {{"Outlevel"},
       2,
       "FIELD=VALUE: FIELD=VALUE wanted, not 'Outlevel' (try 'tonarc set --help')"},
  };
  for (const Case& c : cases) {
    Cli cli;
    cli.memoryImage(image, editorDisk());
    std::vector<std::string> args = {"set", image, "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliResult r = cli.run(args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.err, "tonarc: " + c.err + "\n") << c.args[0];
    EXPECT_EQ(cli.memoryBytes(image), editorDisk()) << c.args[0];
  }
  // A name not unique, after the values passed.
  Cli cli;
  cli.memoryImage(image, editorDisk(true));
  CliResult r = cli.run({"set", image, "BASS", "Outlevel=1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tonarc: e.img: the name \"BASS\" is taken by slots 3, 6: give the slot number\n");
  EXPECT_EQ(cli.memoryBytes(image), editorDisk(true));
}

TEST(CliSet, AWriteThatFailsIsSaidWithItsSector) {
  // The directory is written first, then the tone area.
  for (int k : {1, 2}) {
    Cli cli;
    MemoryBlocks& blocks = cli.memoryImage("e.img", editorDisk());
    blocks.failWrite(k);
    CliResult r = cli.run({"set", "e.img", "1", "Outlevel=1"});
    EXPECT_EQ(r.status, 1) << k;
    EXPECT_EQ(r.err.rfind("tonarc: e.img: sector 1", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Input/output error"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace tonarc::testing
