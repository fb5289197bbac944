#pragma once
// One subcommand: its arguments and options, bound to its own fields when
// the command line is parsed, and the work it does with them. Each lives in
// a file of its own, with its usage text beside it.

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/session.h"

namespace tonarc::cli {

class Command {
 public:
  virtual ~Command() = default;
  // Adds the subcommand to the program's parser.
  virtual CLI::App* define(CLI::App& program) = 0;
  virtual int run(Session& session) = 0;
};

// --ignore-bad-sectors, for the commands that read a disk.
void addIgnoreBadSectors(CLI::App& command, bool& flag);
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

}  // namespace tonarc::cli
