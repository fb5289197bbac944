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
#include "support/scratch_dir.h"
#include "support/wave_bytes.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs tonarc with these arguments, stdin from /dev/null, both streams to
// files; in dir where asked.
Ran tonarc(const ScratchDir& dir, const std::vector<std::string>& args, bool inDir = false,
           const char* stdoutTo = nullptr) {
  const fs::path out = stdoutTo != nullptr ? fs::path(stdoutTo) : dir / ".out";
  const fs::path err = dir / ".err";
  pid_t pid = fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, STDIN_FILENO);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    if (inDir && ::chdir(dir.path().c_str()) != 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(TONARC_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TONARC_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Ran r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto text = [](const fs::path& p) {
    auto bytes = ScratchDir::read(p);
    return std::string(bytes.begin(), bytes.end());
  };
  r.out = text(out);
  r.err = text(err);
  return r;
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
    EXPECT_NE(own.out.find(std::string("tonarc ") + name + " "), std::string::npos) << own.out;
  }
  EXPECT_EQ(tonarc(dir, {"-h"}).out, help.out);
  Ran list = tonarc(dir, {"list", "-h"});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("tonarc list IMAGE... [--json]"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("--ignore-bad-sectors"), std::string::npos);
  Ran bad = tonarc(dir, {"list"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "tonarc: IMAGE is required (try 'tonarc list --help')\n");
}

// A first word that is no command and no file never starts the full-screen
// program (which would make its folders here): a usage error, with the
// nearest command where one is near.
TEST(CliBinary, AMistypedCommandIsAUsageError) {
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
  for (const Case& c : cases) {
    Ran r = tonarc(dir, c.args, true);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.err);
  }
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
    Ran r = tonarc(dir, args, false, "/dev/full");
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "tonarc: cannot write the output: No space left on device\n") << args[0];
  }
}

TEST(CliBinary, NewThenListAsJsonWithoutATerminal) {
  ScratchDir dir;
  const std::string image = (dir / "new.sdk").string();
  Ran made = tonarc(dir, {"new", image});
  EXPECT_EQ(made.status, 0) << made.err;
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
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  Ran r = tonarc(dir, {"memo", image.string(), "--set", "A", "B", "C", "D", "E"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonarc: " + image.string() + ": image is busy: another program has it open\n");
  ::close(fd);
  EXPECT_EQ(ScratchDir::read(image), DiskBuilder().bytes());
  r = tonarc(dir, {"memo", image.string(), "--set", "A", "B", "C", "D", "E"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tonarc(dir, {"memo", image.string()}).out,
            "A           \nB           \nC           \nD           \nE           \n");
}

TEST(CliBinary, AnImageBuiltFromWaveFilesAndTakenApartAgain) {
  ScratchDir dir;
  std::vector<int16_t> samples;
  for (int i = 0; i < 3000; ++i) samples.push_back(static_cast<int16_t>(i * 16));
  dir.write("kick.wav", wave16(samples));
  std::vector<uint8_t> chunks, data;
  putChunk(chunks, "fmt ", fmtBody(1, 2, 44100, 16));
  for (int i = 0; i < 4410; ++i) put32(data, 0x01000100u * static_cast<uint32_t>(i % 50));
  putChunk(chunks, "data", data);
  dir.write("pad.wav", riffWave(chunks));
  const std::string image = (dir / "kit.img").string();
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
  EXPECT_EQ(tones[1]["end"], tones[1]["start"].get<int>() + 3000) << "resampled to 30 kHz";
  EXPECT_EQ(tones[1]["subtone_of"], nullptr);

  run({"set", image, "kick", "Outlevel=90", "Name=KICK"});
  auto shown = nlohmann::json::parse(run({"show", image, "1", "--json"}).out);
  EXPECT_EQ(shown["fields"]["Outlevel"], 90);
  EXPECT_EQ(shown["fields"]["Name"], "KICK");

  const std::string out = (dir / "out").string();
  run({"export", image, "-o", out});
  for (const char* name : {"KICK.wav", "KICK.ton", "pad.wav", "pad.ton"}) {
    EXPECT_TRUE(fs::exists(fs::path(out) / name)) << name;
  }
  Ran again = tonarc(dir, {"export", image, "-o", out});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "tonarc: " + out + "/KICK.wav: already exists (--force replaces it)\n");

  run({"dump", image, (dir / "all.wav").string()});
  EXPECT_EQ(fs::file_size(dir / "all.wav"), 884780u);

  const std::string other = (dir / "other.img").string();
  run({"new", other});
  run({"copy", image, "pad", other});
  run({"delete", image, "KICK"});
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
