// What every tone command says of a disk it cannot use or a TONE it cannot
// find, and that it then leaves every file as it was.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_support.h"
#include "media/files.h"
#include "support/disk_builder.h"
#include "support/scratch_dir.h"
#include "support/wave_bytes.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

TEST(CliToneCommands, TheFailuresTheyShare) {
  DiskBuilder disk;
  disk.tone(2, "BASS", 1, 0, 3).tone(5, "BASS", 1, 3, 1).tone(7, "LEAD", 0, 0, 2);
  struct Command {
    const char* name;
    std::vector<std::string> args;  // {I} the image, {T} the tone, {D} the folder
    bool takesTone;
  };
  const Command commands[] = {
      {"show", {"show", "{I}", "{T}"}, true},
      {"set", {"set", "{I}", "{T}", "Outlevel=1"}, true},
      {"export", {"export", "{I}", "{T}", "-o", "{D}/out"}, true},
      {"copy", {"copy", "{I}", "{T}", "{D}/other.img"}, true},
      {"delete", {"delete", "{I}", "{T}"}, true},
      {"import", {"import", "{I}", "{D}/a.wav"}, false},
      {"dump", {"dump", "{I}", "{D}/out.wav"}, false},
      {"play", {"play", "{I}", "{T}", "--output", "{D}/out.wav"}, true},
      {"plot", {"plot", "{I}", "{T}", "-o", "{D}/out.png"}, true},
  };
  enum class Situation { Missing, NotAnImage, Busy, NameNotUnique };
  struct Case {
    Situation situation;
    std::string err;  // after "tonarc: {I}: "
  };
  const Case cases[] = {
      {Situation::Missing, "no such file"},
      {Situation::NotAnImage, "not a disk image: 2 bytes, an image has 737,280"},
      {Situation::Busy, "image is busy: another program has it open"},
      {Situation::NameNotUnique, "the name \"BASS\" is taken by slots 3, 6: give the slot number"},
  };
  for (const Command& command : commands) {
    for (const Case& c : cases) {
      if (c.situation == Situation::NameNotUnique && !command.takesTone) continue;
      ScratchDir dir;
      const fs::path image = dir / "disk.img";
      if (c.situation == Situation::NotAnImage) {
        dir.write("disk.img", {1, 2});
      } else if (c.situation != Situation::Missing) {
        dir.write("disk.img", disk.bytes());
      }
      dir.write("other.img", DiskBuilder().bytes());
      dir.write("a.wav", wave16({1, 2, 3}));
      std::optional<ImageFile> held;
      if (c.situation == Situation::Busy) held = std::get<ImageFile>(ImageFile::open(image));
      std::vector<std::string> args;
      for (std::string a : command.args) {
        if (a == "{I}") a = image.string();
        if (a == "{T}") a = c.situation == Situation::NameNotUnique ? "BASS" : "LEAD";
        if (a.rfind("{D}", 0) == 0) a = dir.path().string() + a.substr(3);
        args.push_back(a);
      }
      const std::string what =
          std::string(command.name) + ", case " + std::to_string(static_cast<int>(c.situation));
      const auto before = ScratchDir::read(image);
      Cli cli;
      CliResult r = cli.run(args);
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_EQ(r.out, "") << what;
      EXPECT_EQ(r.err, "tonarc: " + image.string() + ": " + c.err + "\n") << what;
      held.reset();
      EXPECT_EQ(ScratchDir::read(image), before) << what;
      EXPECT_EQ(ScratchDir::read(dir / "other.img"), DiskBuilder().bytes()) << what;
      EXPECT_FALSE(fs::exists(dir / "out")) << what;
      EXPECT_FALSE(fs::exists(dir / "out.wav")) << what;
      EXPECT_FALSE(fs::exists(dir / "out.png")) << what;
    }
  }
}

}  // namespace
}  // namespace tonarc::testing
