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

// What the terminals may be sent: bold headings on stdout only where it is a
// terminal and neither NO_COLOR is set (no-color.org) nor TERM is "dumb";
// progress lines (which move the cursor) on stderr only where it is a
// terminal that is not dumb. The variables' values, or null where unset.
struct TerminalUse {
  bool outEmphasis = false;
  bool errProgress = false;
};
TerminalUse terminalUse(bool outIsTerminal, bool errIsTerminal, const char* noColor,
                        const char* term);

// Parses args (without the program name) and runs the subcommand they name:
// its exit status (also for --help, --version and usage errors), or the
// full-screen program to start.
std::variant<int, StartFullScreen> runCommandLine(const std::vector<std::string>& args,
                                                  Environment& env);

}  // namespace tonarc::cli
