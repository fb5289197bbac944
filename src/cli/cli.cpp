#include "cli/cli.h"

#include <algorithm>
#include <exception>

#include "cli/command.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kProgramUsage = R"(
Without a subcommand, tonarc starts the full-screen disk manager (a UTF-8
terminal of at least 80 x 25), on the floppy drive given with --floppy, and
with the image FILE, if given, in DRIVE 1.
With one, it does that job on disks and image files and exits.

IMAGE is a raw disk image file (737,280 bytes), an HFE image or a floppy block device.
Exit status: 0 done, 1 the work failed, 2 a usage error.
Run 'tonarc SUBCOMMAND --help' for a subcommand's arguments; see tonarc(1).
)";

}  // namespace

void addIgnoreBadSectors(CLI::App& command, bool& flag) {
  command.add_flag("--ignore-bad-sectors", flag,
                   "read a floppy's bad sectors as zeros (said on stderr) instead of failing");
}

CLI::App* addCommand(CLI::App& program, const std::string& name, const std::string& summary,
                     std::string_view usage) {
  CLI::App* command = program.add_subcommand(name, summary);
  command->footer(std::string(usage));
  return command;
}

std::variant<int, StartFullScreen> runCommandLine(const std::vector<std::string>& args,
                                                  Environment& env) {
  CLI::App program("tonarc: disk manager for the Roland W-30 and its family", "tonarc");
  program.footer(std::string(kProgramUsage));
  program.set_version_flag("-V,--version", std::string("tonarc ") + TONARC_VERSION);
  program.require_subcommand(0, 1);
  StartFullScreen fullScreen;
  program.add_option("--floppy", fullScreen.floppy,
                     "the floppy drive of the full-screen program (default /dev/fd0)")
      ->type_name("PATH");
  program.add_option("file", fullScreen.image, "an image file the full-screen program opens in DRIVE 1")
      ->type_name("FILE");

  std::vector<std::unique_ptr<Command>> commands;
  for (auto make :
       {makeListCommand, makeShowCommand, makeSetCommand, makeExportCommand, makeImportCommand,
        makeCopyCommand, makeDeleteCommand, makePatchesCommand, makeMemoCommand, makeSongsCommand,
        makeSongOutCommand, makeSongInCommand, makeNewCommand, makeFormatCommand, makeDumpCommand,
        makeReadCommand, makeWriteCommand, makeConvertCommand, makeCatalogueCommand,
        makeRecoverCommand, makeStickCommand}) {
    commands.push_back(make());
  }
  std::vector<CLI::App*> subcommands;
  for (auto& command : commands) subcommands.push_back(command->define(program));

  std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
  try {
    program.parse(reversed);
  } catch (const CLI::CallForHelp& e) {
    return program.exit(e, *env.out, *env.err);
  } catch (const CLI::CallForAllHelp& e) {
    return program.exit(e, *env.out, *env.err);
  } catch (const CLI::CallForVersion& e) {
    return program.exit(e, *env.out, *env.err);
  } catch (const CLI::ParseError& e) {
    std::string hint = "tonarc --help";
    for (CLI::App* sub : subcommands) {
      if (program.got_subcommand(sub)) hint = "tonarc " + sub->get_name() + " --help";
    }
    std::string what = e.what();
    std::replace(what.begin(), what.end(), '\n', ' ');
    *env.err << "tonarc: " << what << " (try '" << hint << "')\n";
    return kUsageError;
  }

  Session session(env);
  for (size_t i = 0; i < commands.size(); ++i) {
    if (!program.got_subcommand(subcommands[i])) continue;
    try {
      return commands[i]->run(session);
    } catch (const std::exception& e) {
      return session.fail("", std::string("internal error: ") + e.what());
    }
  }
  if (fullScreen.floppy.empty()) {
    *env.err << "tonarc: --floppy needs a device path (try 'tonarc --help')\n";
    return kUsageError;
  }
  return fullScreen;
}

}  // namespace tonarc::cli
