// tonarc: the disk manager for the Roland W-30, on a terminal.

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/diskette.h"
#include "platform/file_ops.h"
#include "platform/terminal_console.h"
#include "shell/app.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: tonarc [--floppy PATH]\n"
    "       tonarc --help | --version\n"
    "\n"
    "Disk manager for the Roland W-30 music workstation.\n"
    "Works on the floppy drive and on disk images in D_IMAGES, wave files in WAVES\n"
    "and MIDI files in SEQUENCE, below the directory it is started in.\n"
    "\n"
    "  --floppy PATH  the floppy drive's block device (default /dev/fd0)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Needs a UTF-8 terminal of at least 80 x 25.\n";

constexpr int kUsageError = 2;

int fail(const std::string& message, int code) {
  std::fprintf(stderr, "tonarc: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string floppy = "/dev/fd0";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("tonarc %s\n", TONARC_VERSION);
      return 0;
    }
    if (arg == "--floppy") {
      if (i + 1 >= argc) return fail("--floppy needs a device path (try --help)", kUsageError);
      floppy = argv[++i];
    } else if (arg.starts_with("--floppy=")) {
      floppy = std::string(arg.substr(9));
    } else {
      return fail("unknown argument '" + std::string(arg) + "' (try --help)", kUsageError);
    }
    if (floppy.empty()) return fail("--floppy needs a device path (try --help)", kUsageError);
  }

  std::setlocale(LC_ALL, "");
  // The screen is drawn for a UTF-8 terminal; where the locale does not say
  // so (LANG unset, "C"), take UTF-8 for characters all the same, or every
  // box and line glyph would turn into '?'.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  std::error_code error;
  std::filesystem::path home = std::filesystem::current_path(error);
  if (error) return fail("cannot tell the current directory: " + error.message(), 1);

  int exitCode = 1;
  std::string internalError;
  {
    auto opened = tonarc::TerminalConsole::open();
    if (auto* reason = std::get_if<std::string>(&opened)) return fail(*reason, 1);
    auto& console = *std::get<std::unique_ptr<tonarc::TerminalConsole>>(opened);
    try {
      auto diskette = tonarc::makeBlockDeviceDiskette(floppy);
      auto killing = tonarc::killingFileOpsFromEnvironment();
      tonarc::App app(console, *diskette, home, floppy,
                      killing ? *killing : tonarc::systemFileOps());
      exitCode = app.run();
    } catch (const std::exception& e) {
      // Reported once the terminal is back to normal, where it can be read.
      internalError = e.what();
    }
  }
  if (!internalError.empty()) return fail("internal error: " + internalError, 1);
  return exitCode;
}
