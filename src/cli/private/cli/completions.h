#pragma once
// Shell completion scripts made from the parser's own table of subcommands
// and options, so that a subcommand or an option added is completed
// without another list to keep.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonarc::cli {

// What the word after an option, or a positional argument, is.
enum class WordKind : uint8_t {
  None,    // a flag: no word follows
  Image,   // an image file or a floppy device
  File,    // any file (or a folder on the way to one)
  Folder,  // a folder
  Other,   // a number, a tone, a name: nothing to offer
};

struct CompletedOption {
  std::vector<std::string> names;  // "-o", "--output"
  std::string help;
  WordKind value = WordKind::None;
};

struct CompletedPositional {
  std::string name;  // "IMAGE"
  WordKind kind = WordKind::Other;
  bool repeats = false;  // takes any number of words
};

struct CompletedCommand {
  std::string name;  // empty for the program itself
  std::string summary;
  std::vector<CompletedOption> options;
  std::vector<CompletedPositional> positionals;
};

// The program (first) and each of its subcommands, in the order defined.
std::vector<CompletedCommand> completionTable(const CLI::App& program);

// The extensions image files are mostly named with, without the dot. Files
// are recognised by what they hold; these only order what is offered.
const std::vector<std::string>& imageExtensions();

// The script for "bash", "zsh" or "fish"; none for another shell.
std::optional<std::string> completionScript(std::string_view shell,
                                            const std::vector<CompletedCommand>& table);

}  // namespace tonarc::cli
