// No batch command writes its output over the image it reads, whether the
// output is named as the image is, or reached through a symbolic link or
// another hard link to it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "cli_support.h"
#include "song/song_support.h"
#include "support/disk_builder.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CliOutput, TheImageBeingReadIsRefusedAsAnOutput) {
  enum class Reached { SameName, SymbolicLink, HardLink };
  struct Command {
    const char* name;
    std::vector<uint8_t> disk;
    // IMAGE, OUT and DIR in the arguments stand for those paths.
    std::vector<std::string> args;
    std::string message;
  };
  std::vector<uint8_t> withTone = DiskBuilder().tone(0, "PIANO", 0, 0, 2).bytes();
  const Command commands[] = {
      {"dump", withTone, {"dump", "IMAGE", "OUT", "--force"}, "FILE is the image being read"},
      {"convert", withTone, {"convert", "IMAGE", "OUT", "--force"}, "OUT is the image being read"},
      {"song-out",
       diskWithThreeSongs(),
       {"song-out", "IMAGE", "1", "OUT", "--force"},
       "FILE is the image being read"},
      // The tone PIANO exports as PIANO.wav: the image's own name here.
      {"export", withTone, {"export", "IMAGE", "-o", "DIR", "--force"}, "is the image being read"},
  };
  for (const Command& command : commands) {
    for (Reached reached : {Reached::SameName, Reached::SymbolicLink, Reached::HardLink}) {
      SCOPED_TRACE(std::string(command.name) + " " + std::to_string(static_cast<int>(reached)));
      ScratchDir dir;
      const fs::path out = dir / "PIANO.wav";
      fs::path image = out;
      if (reached != Reached::SameName) image = dir / "disk.img";
      dir.write(image.filename().string(), command.disk);
      if (reached == Reached::SymbolicLink) fs::create_symlink("disk.img", out);
      if (reached == Reached::HardLink) {
        ASSERT_EQ(::link(image.c_str(), out.c_str()), 0);
      }
      const std::vector<std::string> before = namesIn(dir.path());
      std::vector<std::string> args;
      for (const std::string& a : command.args) {
        args.push_back(a == "IMAGE" ? image.string()
                       : a == "OUT" ? out.string()
                       : a == "DIR" ? dir.path().string()
                                    : a);
      }
      Cli cli;
      CliResult r = cli.run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "tonarc: " + out.string() + ": " + command.message + "\n");
      EXPECT_EQ(ScratchDir::read(image), command.disk);
      EXPECT_EQ(namesIn(dir.path()), before);
    }
  }
}

}  // namespace
}  // namespace tonarc::testing
