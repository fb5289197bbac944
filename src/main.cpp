// tonarc: the disk manager for the Roland W-30, on a terminal.

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/fd_output.h"
#include "media/diskette.h"
#include "media/file_ops.h"
#include "terminal/terminal_console.h"
#include "shell/app.h"
#include "volume/open_volume.h"

namespace {

int fail(const std::string& message, int code) {
  std::fprintf(stderr, "tonarc: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // A subcommand does its job and exits without touching the terminal's
  // modes; without one, the full-screen program starts.
  std::vector<std::string> args(argv + 1, argv + argc);
  // Only the kill tests set TONARC_KILL_AFTER_WRITES: then the program dies
  // after that many changes to an image file or to the files it makes, as a
  // power cut would end it.
  auto killing = tonarc::killingFileOpsFromEnvironment();
  tonarc::FileOps& fileOps = killing ? *killing : tonarc::systemFileOps();
  tonarc::cli::Environment env;
  env.openSource = [&fileOps](const std::filesystem::path& path, tonarc::Access access,
                              tonarc::LockWait wait) {
    return tonarc::openBlockSource(path, fileOps, access, wait);
  };
  env.fileOps = &fileOps;
  tonarc::cli::FdOutputBuffer outBuffer(STDOUT_FILENO);
  std::ostream out(&outBuffer);
  env.out = &out;
  env.err = &std::cerr;
  const tonarc::cli::TerminalUse use =
      tonarc::cli::terminalUse(::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1,
                               std::getenv("NO_COLOR"), std::getenv("TERM"));
  env.outIsTerminal = use.outEmphasis;
  env.errIsTerminal = use.errProgress;
  auto parsed = tonarc::cli::runCommandLine(args, env);
  if (const int* status = std::get_if<int>(&parsed)) {
    out.flush();
    if (outBuffer.error() != 0) {
      return fail(std::string("cannot write the output: ") + std::strerror(outBuffer.error()), 1);
    }
    return *status;
  }
  const auto& start = std::get<tonarc::cli::StartFullScreen>(parsed);
  const std::string floppy = start.floppy;

  std::setlocale(LC_ALL, "");
  // The screen is drawn for a UTF-8 terminal; where the locale does not say
  // so (LANG unset, "C", a Latin-1 locale), take UTF-8 for characters all the
  // same, or every box and line glyph would turn into '?', and say so once:
  // on a terminal that is not UTF-8 the frames come out garbled.
  std::string localeNote;
  if (const std::string codeset = nl_langinfo(CODESET); codeset != "UTF-8") {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    localeNote = "The locale is not UTF-8 (" + codeset.substr(0, 16) +
                 "): the screen needs a UTF-8 terminal!";
  }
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
      tonarc::App app(console, *diskette, home, floppy, fileOps);
      if (!start.image.empty()) app.openAtStart(start.image);
      if (!localeNote.empty()) app.noteAtStart(localeNote);
      exitCode = app.run();
    } catch (const std::exception& e) {
      // Reported once the terminal is back to normal, where it can be read.
      internalError = e.what();
    }
  }
  if (!internalError.empty()) return fail("internal error: " + internalError, 1);
  return exitCode;
}
