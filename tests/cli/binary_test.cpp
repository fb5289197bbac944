// The real binary: the subcommands start without a terminal, print and exit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/disk_builder.h"
#include "support/run_binary.h"
#include "support/scratch_dir.h"
#include "support/wave_bytes.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

// Runs tonarc with these arguments, stdin from /dev/null (or stdinFrom),
// both streams to files; in dir where asked.
Ran tonarc(const ScratchDir& dir, const std::vector<std::string>& args, bool inDir = false,
           const char* stdoutTo = nullptr, const char* stdinFrom = nullptr) {
  BinaryRun how;
  how.inDir = inDir;
  how.stdoutTo = stdoutTo;
  // A null stdinFrom leaves BinaryRun's own default in place, while a null stdoutTo is handed on
  // as it is.
  if (stdinFrom != nullptr) how.stdinFrom = stdinFrom;
  return runBinary(dir, args, how);
}

TEST(CliBinary, VersionAndHelp) {
  ScratchDir dir;
  for (const char* flag : {"--version", "-V"}) {
    Ran r = tonarc(dir, {flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("tonarc ") + TONARC_VERSION + "\n");
  }
  Ran help = tonarc(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* name : {"list", "show", "set", "export", "import", "copy", "delete", "patches",
                           "memo", "songs", "song-out", "song-in", "new", "format", "dump", "read",
                           "write", "convert", "catalogue", "play", "plot", "--floppy PATH",
                           "[file]"}) {
    // A plain substring search: it proves that the name appears somewhere in the help, not in
    // which place or order.
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
  }
  // Each subcommand, the only one whose options a run of it builds, is the
  // one its name says.
  for (const char* name : {"list", "show", "set", "export", "import", "copy", "delete", "patches",
                           "memo", "songs", "song-out", "song-in", "new", "format", "dump", "read",
                           "write", "convert", "catalogue", "recover", "stick", "play", "plot",
                           "patch-out", "patch-in"}) {
    Ran own = tonarc(dir, {name, "--help"});
    EXPECT_EQ(own.status, 0) << name;
    // The blank after the name makes the match end with the word, so the help of a longer command
    // that begins with the same letters would not pass.
    EXPECT_NE(own.out.find(std::string("tonarc ") + name + " "), std::string::npos) << own.out;
  }
  EXPECT_EQ(tonarc(dir, {"-h"}).out, help.out);
  Ran list = tonarc(dir, {"list", "-h"});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("tonarc list IMAGE... [--json]"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("--ignore-bad-sectors"), std::string::npos);
  Ran bad = tonarc(dir, {"list"});
  // Status 2 marks a command line that was refused; status 1, in the tests below, a command that
  // was understood but failed.
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "tonarc: IMAGE is required (try 'tonarc list --help')\n");
}

// A first word that is no command and no file never starts the full-screen
// program (which would make its folders here): a usage error, with the
// nearest command where one is near.
TEST(CliBinary, AMistypedCommandIsAUsageError) {
  // The runs are made inside the scratch directory, so folders the program might make would turn
  // up there, and relative names such as x.img are looked for there and not found.
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"lsit", "x.img"}, "tonarc: 'lsit' is not a tonarc command; did you mean 'list'?\n"},
      {{"catalog", "."}, "tonarc: 'catalog' is not a tonarc command; did you mean 'catalogue'?\n"},
      {{"frobnicate"}, "tonarc: 'frobnicate' is not a tonarc command (try 'tonarc --help')\n"},
      {{"--floppy", "/dev/fd1", "sohw"}, "tonarc: 'sohw' is not a tonarc command; did you mean 'show'?\n"},
  };
  // In the last case the value of --floppy is passed over: the word judged is sohw, not /dev/fd1.
  // In the second, the existing folder "." does not rescue the wrong word before it.
  for (const Case& c : cases) {
    Ran r = tonarc(dir, c.args, true);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.err);
  }
  // A missing image named by its path is said to be missing, not mistyped.
  for (const char* missing : {"./missing.img", "songs.w30"}) {
    // songs.w30 has no slash, yet it is taken for a path too, unlike frobnicate above. Status 1
    // instead of 2 tells a missing file from a mistyped word.
    Ran r = tonarc(dir, {missing}, true);
    EXPECT_EQ(r.status, 1) << missing;
    EXPECT_EQ(r.err, std::string("tonarc: ") + missing + ": no such image file (try 'tonarc --help')\n");
  }
  // Checked after both loops, so that a folder made by any of the runs above would show.
  for (const char* folder : {"D_IMAGES", "WAVES", "SEQUENCE"}) EXPECT_FALSE(fs::exists(dir / folder));
  // help is the help, of the program or of a command.
  EXPECT_EQ(tonarc(dir, {"help"}, true).out, tonarc(dir, {"--help"}, true).out);
  Ran list = tonarc(dir, {"help", "list"}, true);
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, tonarc(dir, {"list", "--help"}, true).out);
}

TEST(CliBinary, AnOutputThatCannotBeWrittenSaysWhy) {
  ScratchDir dir;
  const std::string image = (dir / "x.img").string();
  DiskBuilder().writeTo(image);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", image}, std::vector<std::string>{"--help"}}) {
    // Writes to /dev/full fail with ENOSPC, which supplies the reason in the message. Only stdout
    // is sent there, so stderr can still be read back.
    Ran r = tonarc(dir, args, false, "/dev/full");
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "tonarc: cannot write the output: No space left on device\n") << args[0];
  }
}

TEST(CliBinary, AnImageFromStandardInput) {
  ScratchDir dir;
  const std::string image = (dir / "x.img").string();
  DiskBuilder().tone(0, "PIANO", 0, 0, 1).memo({"PIPED"}).writeTo(image);
  const std::string hfe = (dir / "x.hfe").string();
  ASSERT_EQ(tonarc(dir, {"convert", image, hfe}).status, 0);

  const Ran fromFile = tonarc(dir, {"list", image, "--json"});
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  auto want = nlohmann::json::parse(fromFile.out);
  // The path is the one field that may differ between a named image and a piped one. It is
  // replaced in the expected value, and everything else must be equal for both containers.
  want[0]["path"] = "-";
  for (const std::string& piped : {image, hfe}) {
    Ran r = tonarc(dir, {"list", "-", "--json"}, false, nullptr, piped.c_str());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out), want) << piped;
  }
  Ran shown = tonarc(dir, {"show", "-", "PIANO"}, false, nullptr, image.c_str());
  EXPECT_EQ(shown.status, 0) << shown.err;
  const std::string fileShown = tonarc(dir, {"show", image, "PIANO"}).out;
  // This has to hold before the next check, which cuts image.size() characters off the front and
  // puts "-" in their place. The tone built at index 0 is shown as slot 1.
  ASSERT_EQ(fileShown.rfind(image + " slot 1:", 0), 0u) << fileShown;
  EXPECT_EQ(shown.out, "-" + fileShown.substr(image.size()));

  // An endless stream is not taken whole; a writer refuses "-" unread.
  Ran endless = tonarc(dir, {"list", "-"}, false, nullptr, "/dev/zero");
  // /dev/zero has no end, so the run can finish only by giving up past its limit, 8 x 1,024 x
  // 1,024 = 8,388,608 bytes.
  EXPECT_EQ(endless.status, 1);
  EXPECT_EQ(endless.err,
            "tonarc: -: standard input holds more than 8,388,608 bytes: no disk image is that "
            "large\n");
  Ran written = tonarc(dir, {"memo", "-", "--set", "NEW"}, true, nullptr, "/dev/zero");
  // Status 2 and the pointer to the help mark a refusal of the arguments. Had the stream been read
  // first, the size error with status 1 would be expected, as above.
  EXPECT_EQ(written.status, 2);
  EXPECT_NE(written.err.find("(try 'tonarc memo --help')"), std::string::npos) << written.err;
  // No journal and no lock file beside anything.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    names.push_back(e.path().filename().string());
  }
  // directory_iterator gives the names in no set order, so they are sorted before the comparison.
  // The two dot files hold the captured streams.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".err", ".out", "x.hfe", "x.img"}));
}

TEST(CliBinary, NewThenListAsJsonWithoutATerminal) {
  ScratchDir dir;
  const std::string image = (dir / "new.sdk").string();
  Ran made = tonarc(dir, {"new", image});
  EXPECT_EQ(made.status, 0) << made.err;
  // Joining the streams lets one comparison show that both are empty: a successful new is silent.
  EXPECT_EQ(made.out + made.err, "");
  Ran listed = tonarc(dir, {"list", image, "--json"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  auto j = nlohmann::json::parse(listed.out);
  EXPECT_EQ(j[0]["model"], "W-30");
  EXPECT_EQ(j[0]["memo"][2], "TONARC  V3.5");
  Ran people = tonarc(dir, {"list", image});
  EXPECT_EQ(people.out.find('\x1b'), std::string::npos) << "no emphasis into a file";
  EXPECT_EQ(people.out.substr(0, image.size()), image);
}

TEST(CliBinary, AnImageLockedByAnotherProgramIsBusy) {
  ScratchDir dir;
  const fs::path image = DiskBuilder().writeTo(dir / "held.sdk");
  int fd = ::open(image.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The lock belongs to this open file description, so the program's own open of the image
  // conflicts with it. LOCK_NB makes a failure here return at once instead of hanging the test.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  Ran r = tonarc(dir, {"memo", image.string(), "--set", "A", "B", "C", "D", "E"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + image.string() + ": image is busy: another program has it open\n");
  ::close(fd);
  // A builder without further calls gives the same bytes again, so a fresh one stands for the
  // image as it was before the refused write.
  EXPECT_EQ(ScratchDir::read(image), DiskBuilder().bytes());
  // Closing the descriptor dropped the lock, so the very same command now succeeds: the lock was
  // what stopped it.
  r = tonarc(dir, {"memo", image.string(), "--set", "A", "B", "C", "D", "E"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tonarc(dir, {"memo", image.string()}).out,
            "A           \nB           \nC           \nD           \nE           \n");
}

// -q keeps a successful run's warnings and progress back, -v says each run
// of sectors and each file as it goes; either before the subcommand or among
// its arguments. Errors are said whatever is asked.
TEST(CliBinary, QuietAndVerboseRuns) {
  ScratchDir dir;
  std::vector<int16_t> samples(3000, 100);
  const std::string wave = dir.write("kick.wav", wave16(samples)).string();
  const std::string notSound = dir.write("notes.txt", {'h', 'i', '\n'}).string();
  const std::string image = (dir / "kit.img").string();
  ASSERT_EQ(tonarc(dir, {"new", image}).status, 0);

  // The import leaves a file out: a warning.
  Ran loud = tonarc(dir, {"import", image, wave, notSound, "--skip-bad-files"});
  // --skip-bad-files turns the text file into a warning, so the status stays 0. Without this loud
  // run, the empty stderr of the quiet ones would prove nothing.
  ASSERT_EQ(loud.status, 0) << loud.err;
  EXPECT_NE(loud.err.find("notes.txt"), std::string::npos) << loud.err;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q", "import", image, wave, notSound, "--skip-bad-files"},
        std::vector<std::string>{"import", image, wave, notSound, "--skip-bad-files", "--quiet"}}) {
    Ran quiet = tonarc(dir, args);
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "") << args[0];
    EXPECT_NE(quiet.out, "") << "what was done is still said";
  }
  const std::string out = (dir / "out").string();
  // This export leaves kick.wav in the out folder, which is why the verbose exports below need
  // --force.
  Ran quietExport = tonarc(dir, {"export", "-q", image, "1", "-o", out});
  EXPECT_EQ(quietExport.status, 0) << quietExport.err;
  EXPECT_EQ(quietExport.err, "");
  // An error is said all the same.
  Ran failed = tonarc(dir, {"-q", "list", (dir / "missing.img").string()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err, "");

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-v", "export", image, "1", "-o", out, "--force"},
        std::vector<std::string>{"export", image, "1", "-o", out, "--force", "--verbose"}}) {
    Ran verbose = tonarc(dir, args);
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    // Sector 0 is read by itself and reported in the singular; the next check wants at least one
    // run of several sectors, reported in the plural.
    EXPECT_NE(verbose.err.find("tonarc: " + image + ": read sector 0\n"), std::string::npos)
        << verbose.err;
    EXPECT_NE(verbose.err.find(": read sectors "), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find("tonarc: " + out + "/kick.wav: written\n"), std::string::npos)
        << verbose.err;
  }
  Ran verboseImport = tonarc(dir, {"-v", "import", image, wave});
  EXPECT_EQ(verboseImport.status, 0) << verboseImport.err;
  EXPECT_NE(verboseImport.err.find("tonarc: " + wave + ": reading\n"), std::string::npos)
      << verboseImport.err;
  // The text stops before a plural s or a number, so the check does not depend on how the written
  // sectors are grouped.
  EXPECT_NE(verboseImport.err.find(": wrote sector"), std::string::npos) << verboseImport.err;

  // A file made whole in one go says so too.
  const std::string copy = (dir / "copy.w30").string();
  Ran converted = tonarc(dir, {"convert", image, copy, "-v"});
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_NE(converted.err.find("tonarc: " + copy + ": written\n"), std::string::npos)
      << converted.err;

  // One switch stands before the subcommand and the other after its arguments, so the conflict has
  // to be found across both places.
  Ran both = tonarc(dir, {"-q", "list", image, "-v"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err, "tonarc: -q and -v exclude each other (try 'tonarc --help')\n");
}

TEST(CliBinary, AnImageBuiltFromWaveFilesAndTakenApartAgain) {
  ScratchDir dir;
  std::vector<int16_t> samples;
  // The ramp leaves the 16-bit range and wraps: i = 2047 gives 32,752, but i = 2048 gives 32,768,
  // which is stored as -32,768.
  for (int i = 0; i < 3000; ++i) samples.push_back(static_cast<int16_t>(i * 16));
  dir.write("kick.wav", wave16(samples));
  std::vector<uint8_t> chunks, data;
  putChunk(chunks, "fmt ", fmtBody(1, 2, 44100, 16));
  // Each 32-bit word is one stereo frame with equal halves: for i % 50 = 3 it is 0x03000300, so
  // 768 in both channels. At 44,100 Hz the 4,410 frames last a tenth of a second.
  for (int i = 0; i < 4410; ++i) put32(data, 0x01000100u * static_cast<uint32_t>(i % 50));
  putChunk(chunks, "data", data);
  dir.write("pad.wav", riffWave(chunks));
  const std::string image = (dir / "kit.img").string();
  // Expects success and hands the result back, so a step can be run for its effect or have its
  // output parsed in place. Runs that should fail call tonarc directly.
  auto run = [&](std::vector<std::string> args) {
    Ran r = tonarc(dir, args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    return r;
  };

  run({"new", image});
  Ran imported =
      run({"import", image, (dir / "kick.wav").string(), (dir / "pad.wav").string(), "--separate"});
  EXPECT_EQ(std::count(imported.out.begin(), imported.out.end(), '\n'), 3) << imported.out;
  auto tones = nlohmann::json::parse(run({"list", image, "--json"}).out)[0]["tones"];
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0]["name"], "kick");
  EXPECT_EQ(tones[1]["name"], "pad");
  // A tenth of a second at the new rate: 4,410 x 30,000 / 44,100 = 3,000 samples.
  EXPECT_EQ(tones[1]["end"], tones[1]["start"].get<int>() + 3000) << "resampled to 30 kHz";
  EXPECT_EQ(tones[1]["subtone_of"], nullptr);

  // Field names are taken in more than one spelling: Outlevel sets what the JSON calls out_level.
  // The tone is found by its old name although the same command renames it.
  run({"set", image, "kick", "Outlevel=90", "Name=KICK", "pitch_lfo=7"});
  auto shown = nlohmann::json::parse(run({"show", image, "1", "--json"}).out);
  EXPECT_EQ(shown["schema"], 1);
  EXPECT_EQ(shown["fields"]["out_level"], 90);
  EXPECT_EQ(shown["fields"]["pitch_lfo"], 7);
  EXPECT_EQ(shown["fields"]["name"], "KICK");

  const std::string out = (dir / "out").string();
  run({"export", image, "-o", out});
  for (const char* name : {"KICK.wav", "KICK.ton", "pad.wav", "pad.ton"}) {
    EXPECT_TRUE(fs::exists(fs::path(out) / name)) << name;
  }
  Ran again = tonarc(dir, {"export", image, "-o", out});
  // The folder still holds the first export, and the message names the first file that would have
  // been replaced.
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "tonarc: " + out + "/KICK.wav: already exists (--force replaces it)\n");

  run({"dump", image, (dir / "all.wav").string()});
  // 44 bytes of header and 884,736 of sound, which is 442,368 samples of two bytes. The two tones
  // hold 3,000 samples each, so the dump covers far more than the tones.
  EXPECT_EQ(fs::file_size(dir / "all.wav"), 884780u);

  const std::string other = (dir / "other.img").string();
  run({"new", other});
  run({"copy", image, "pad", other});
  run({"delete", image, "KICK"});
  // From here tones holds the whole array, one object for each image in the order of the
  // arguments; before, it held the tone list of a single image.
  tones = nlohmann::json::parse(run({"list", image, other, "--json"}).out);
  ASSERT_EQ(tones[0]["tones"].size(), 1u);
  EXPECT_EQ(tones[0]["tones"][0]["name"], "pad");
  EXPECT_EQ(tones[0]["tones"][0]["first_unit"], 0) << "moved down over the kick";
  EXPECT_EQ(tones[1]["tones"][0]["name"], "pad");

  // A tone command on an image that another program holds open.
  int fd = ::open(image.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  Ran busy = tonarc(dir, {"delete", image, "pad"});
  ::close(fd);
  EXPECT_EQ(busy.status, 1);
  EXPECT_EQ(busy.err, "tonarc: " + image + ": image is busy: another program has it open\n");
}

}  // namespace
}  // namespace tonarc::testing
