#pragma once
// One subcommand: its arguments and options, bound to its own fields when
// the command line is parsed, and the work it does with them. Each lives in
// a file of its own, with its usage text beside it.

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/output_file.h"
#include "cli/session.h"

namespace tonarc::cli {

class Command {
 public:
  virtual ~Command() = default;
  // Adds the subcommand to the program's parser.
  virtual CLI::App* define(CLI::App& program) = 0;
  virtual int run(Session& session) = 0;
  // --ignore-bad-sectors was given: the session reads bad sectors as zeros.
  bool ignoresBadSectors() const { return ignoreBadSectors_; }
  // --wait[=SECONDS], which every command takes: an image another command
  // holds is waited for (for ever without SECONDS) instead of refused.
  CLI::Option* takeWait(CLI::App& command);
  LockWait lockWait() const;

 protected:
  // The arguments most commands share, each bound here once; define() names
  // the ones a command takes, in the order its usage shows them.
  // Each gives the option, for the rules between options.
  CLI::Option* takeImage(CLI::App& command,
                         const std::string& help = "disk image file or floppy device");
  CLI::Option* takeImages(CLI::App& command, const std::string& help, bool required = true);
  // For the commands that read a disk.
  CLI::Option* takeIgnoreBadSectors(CLI::App& command);
  CLI::Option* takeJson(CLI::App& command, const std::string& help);
  CLI::Option* takeForce(CLI::App& command, const std::string& help);

  // The IMAGE taken, open; nullptr after saying on stderr why not.
  std::unique_ptr<Disk> openImage(Session& session, Access access) const {
    return session.openOrFail(image_, access);
  }
  Overwrite overwrite() const { return force_ ? Overwrite::Replace : Overwrite::Refuse; }

  std::string image_;
  std::vector<std::string> images_;
  bool json_ = false;
  bool force_ = false;

 private:
  bool ignoreBadSectors_ = false;
  double waitSeconds_ = 0;  // kWaitFlag when --wait came without seconds
};
// The subcommand with its usage text under the generated option list.
CLI::App* addCommand(CLI::App& program, const std::string& name, const std::string& summary,
                     std::string_view usage);

std::unique_ptr<Command> makeListCommand();
std::unique_ptr<Command> makeShowCommand();
std::unique_ptr<Command> makeSetCommand();
std::unique_ptr<Command> makeExportCommand();
std::unique_ptr<Command> makeImportCommand();
std::unique_ptr<Command> makeCopyCommand();
std::unique_ptr<Command> makeDeleteCommand();
std::unique_ptr<Command> makeDumpCommand();
std::unique_ptr<Command> makeMemoCommand();
std::unique_ptr<Command> makeSongsCommand();
std::unique_ptr<Command> makeSongOutCommand();
std::unique_ptr<Command> makeSongInCommand();
std::unique_ptr<Command> makeNewCommand();
std::unique_ptr<Command> makeFormatCommand();
std::unique_ptr<Command> makeReadCommand();
std::unique_ptr<Command> makeWriteCommand();
std::unique_ptr<Command> makeConvertCommand();
std::unique_ptr<Command> makeCatalogueCommand();
std::unique_ptr<Command> makePatchesCommand();
std::unique_ptr<Command> makePatchOutCommand();
std::unique_ptr<Command> makePatchInCommand();
std::unique_ptr<Command> makeRecoverCommand();
std::unique_ptr<Command> makeStickCommand();
std::unique_ptr<Command> makePlayCommand();
std::unique_ptr<Command> makePlotCommand();

}  // namespace tonarc::cli
