#pragma once
// The batch face: `tonarc SUBCOMMAND ...` does one job on disks and images
// and exits, with nothing drawn and no question asked. Without a subcommand
// the full-screen program starts, as it always has.

#include <string>
#include <variant>
#include <vector>

#include "cli/session.h"

namespace tonarc::cli {

// No subcommand was given: the full-screen program is to start on this
// floppy, with this image file (if any) in DRIVE 1.
struct StartFullScreen {
  std::string floppy = "/dev/fd0";
  std::string image;
};

// Parses args (without the program name) and runs the subcommand they name:
// its exit status (also for --help, --version and usage errors), or the
// full-screen program to start.
std::variant<int, StartFullScreen> runCommandLine(const std::vector<std::string>& args,
                                                  Environment& env);

}  // namespace tonarc::cli
