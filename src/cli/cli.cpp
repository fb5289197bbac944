#include "cli/cli.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>

#include "cli/command.h"
#include "cli/completions.h"

namespace tonarc::cli {

namespace {

constexpr std::string_view kProgramUsage = R"(
Without a subcommand, tonarc starts the full-screen disk manager (a UTF-8
terminal of at least 80 x 24), on the floppy drive given with --floppy, and
with the image FILE, if given, in DRIVE 1.
With one, it does that job on disks and image files and exits.

IMAGE is a raw disk image file (737,280 bytes), an HFE image or a floppy block device;
'-' is an image on standard input, for the subcommands that only read it.
Exit status: 0 done, 1 the work failed, 2 a usage error.
Run 'tonarc SUBCOMMAND --help' for a subcommand's arguments; see tonarc(1).
)";

// Edits that turn a into b: insertions, deletions, changes and swaps of
// neighbours ("lsit" is one from "list").
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The word where a subcommand would stand: the first that is neither an
// option nor the value of --floppy. Its index, or args.size().
size_t firstWord(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--floppy") {
      ++i;
      continue;
    }
    if (args[i] == "--") return i + 1 < args.size() ? i + 1 : args.size();
    if (!args[i].starts_with("-")) return i;
  }
  return args.size();
}

// The parser's words in the program's own voice.
std::string usageWords(const CLI::ParseError& e) {
  std::string what = e.what();
  std::replace(what.begin(), what.end(), '\n', ' ');
  for (std::string_view lead : {"The following argument was not expected: ",
                                "The following arguments were not expected: "}) {
    if (what.starts_with(lead)) return "unknown option or extra argument: " + what.substr(lead.size());
  }
  // "--set: At least 5 required but received 1"
  if (auto at = what.find(": At least "); at != std::string::npos) {
    const std::string name = what.substr(0, at);
    std::string rest = what.substr(at + 11);
    if (auto but = rest.find(" required but received "); but != std::string::npos) {
      return name + " takes at least " + rest.substr(0, but) + " values, not " +
             rest.substr(but + 23);
    }
  }
  if (auto at = what.find(": At Most "); at != std::string::npos) {
    const std::string name = what.substr(0, at);
    std::string rest = what.substr(at + 10);
    if (auto but = rest.find(" required but received "); but != std::string::npos) {
      return name + " takes at most " + rest.substr(0, but) + " values, not " +
             rest.substr(but + 23);
    }
  }
  constexpr std::string_view kConvert = "Could not convert: ";
  if (what.starts_with(kConvert)) {
    std::string rest = what.substr(kConvert.size());
    if (auto eq = rest.find(" = "); eq != std::string::npos) {
      return rest.substr(0, eq) + ": '" + rest.substr(eq + 3) + "' is not a value it takes";
    }
  }
  // "Value x not in range ..." reads as the program's own once its first
  // word is not shouted; a name (IMAGE) stays as it is.
  if (what.size() > 1 && std::isupper(static_cast<unsigned char>(what[0])) &&
      std::islower(static_cast<unsigned char>(what[1]))) {
    what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
  }
  return what;
}

}  // namespace

TerminalUse terminalUse(bool outIsTerminal, bool errIsTerminal, const char* noColor,
                        const char* term) {
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  const bool plain = dumb || (noColor != nullptr && *noColor != '\0');
  return {outIsTerminal && !plain, errIsTerminal && !dumb};
}

CLI::Option* Command::takeImage(CLI::App& command, const std::string& help) {
  return command.add_option("IMAGE", image_, help)->required();
}

CLI::Option* Command::takeImages(CLI::App& command, const std::string& help, bool required) {
  return command.add_option("IMAGE", images_, help)->required(required);
}

CLI::Option* Command::takeIgnoreBadSectors(CLI::App& command) {
  return command.add_flag(
      "--ignore-bad-sectors", ignoreBadSectors_,
      "read bad sectors (of a floppy, or missing from an HFE image) as zeros, said on stderr, "
      "instead of failing");
}

namespace {
constexpr double kWaitFlag = -1;
}  // namespace

CLI::Option* Command::takeWait(CLI::App& command) {
  // "--wait" alone is the flag's own value; "--wait=SECONDS" gives one.
  return command
      .add_flag("--wait{-1}", waitSeconds_,
                "--wait or --wait=SECONDS: wait for an image another command has open (for "
                "ever, or at most SECONDS) instead of failing")
      ->type_name("SECONDS")
      ->check([](const std::string& given) -> std::string {
        try {
          size_t used = 0;
          const double seconds = std::stod(given, &used);
          if (used == given.size() && (seconds >= 0 || seconds == kWaitFlag)) return "";
        } catch (const std::exception&) {
        }
        return "'" + given + "' is not a number of seconds";  // after "--wait: "
      });
}

LockWait Command::lockWait() const {
  // Past a few decades is for ever too, and no overflow of the count.
  if (waitSeconds_ == kWaitFlag || waitSeconds_ > 1e9) return kWaitForever;
  return std::chrono::duration_cast<LockWait>(std::chrono::duration<double>(waitSeconds_));
}

CLI::Option* Command::takeJson(CLI::App& command, const std::string& help) {
  return command.add_flag("--json", json_, help);
}

CLI::Option* Command::takeForce(CLI::App& command, const std::string& help) {
  return command.add_flag("--force", force_, help);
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
  // -q and -v stand before the subcommand or among its own arguments alike.
  bool quiet = false;
  bool verbose = false;
  auto takeVerbosity = [&](CLI::App& app) {
    app.add_flag("-q,--quiet", quiet, "no progress and no warnings: errors only");
    app.add_flag("-v,--verbose", verbose,
                 "say each run of sectors read or written and each file read or made, as it goes");
  };
  takeVerbosity(program);
  program.add_option("file", fullScreen.image, "an image file the full-screen program opens in DRIVE 1")
      ->type_name("FILE");

  // A run builds the options of the subcommand it names alone, and of none
  // when it names none (the full-screen program, --version, a typing
  // error): only help lists them all.
  struct Maker {
    std::string_view name;  // as the command's define() names it
    std::unique_ptr<Command> (*make)();
  };
  static constexpr Maker kMakers[] = {
      {"list", makeListCommand},         {"show", makeShowCommand},
      {"set", makeSetCommand},           {"export", makeExportCommand},
      {"import", makeImportCommand},     {"copy", makeCopyCommand},
      {"delete", makeDeleteCommand},     {"patches", makePatchesCommand},
      {"memo", makeMemoCommand},         {"songs", makeSongsCommand},
      {"song-out", makeSongOutCommand},  {"song-in", makeSongInCommand},
      {"new", makeNewCommand},           {"format", makeFormatCommand},
      {"dump", makeDumpCommand},         {"read", makeReadCommand},
      {"write", makeWriteCommand},       {"convert", makeConvertCommand},
      {"catalogue", makeCatalogueCommand}, {"recover", makeRecoverCommand},
      {"stick", makeStickCommand},       {"play", makePlayCommand},
      {"plot", makePlotCommand},         {"patch-out", makePatchOutCommand},
      {"patch-in", makePatchInCommand}};
  std::string_view chosen;
  if (const size_t at = firstWord(args); at < args.size()) chosen = args[at];
  // Help and the completion scripts list every subcommand.
  const bool help = chosen == "help" || (!args.empty() && args[0] == "--completions") ||
                    std::any_of(args.begin(), args.end(), [](const std::string& a) {
                      return a == "-h" || a == "--help" || a == "--help-all";
                    });
  std::vector<std::unique_ptr<Command>> commands;
  for (const Maker& maker : kMakers) {
    if (help || maker.name == chosen) commands.push_back(maker.make());
  }
  std::vector<CLI::App*> subcommands;
  for (auto& command : commands) {
    CLI::App* sub = command->define(program);
    command->takeWait(*sub);
    takeVerbosity(*sub);
    subcommands.push_back(sub);
  }

  // The build's own: "tonarc --completions SHELL" prints the completion
  // script of bash, zsh or fish, made from the parser's table above.
  if (args.size() == 2 && args[0] == "--completions") {
    if (auto script = completionScript(args[1], completionTable(program))) {
      *env.out << *script;
      return kSucceeded;
    }
    *env.err << "tonarc: --completions takes bash, zsh or fish\n";
    return kUsageError;
  }

  // "tonarc help [SUBCOMMAND]" is "tonarc [SUBCOMMAND] --help"; a first word
  // that is no subcommand and no file is a mistyped command, never an image
  // for the full-screen program to start on.
  std::vector<std::string> words = args;
  if (const size_t at = firstWord(words); at < words.size()) {
    const std::string& word = words[at];
    auto isCommand = [&](const std::string& name) {
      return std::any_of(std::begin(kMakers), std::end(kMakers),
                         [&](const Maker& m) { return m.name == name; });
    };
    std::error_code ec;
    if (word == "help" && !std::filesystem::exists(std::filesystem::symlink_status(word, ec))) {
      words.erase(words.begin() + static_cast<ptrdiff_t>(at));
      words.insert(words.begin() + static_cast<ptrdiff_t>(std::min(at + 1, words.size())), "--help");
    } else if (!isCommand(word) && !std::filesystem::exists(std::filesystem::symlink_status(word, ec))) {
      // A word that names a path was meant as an image: say that it is missing.
      if (word.find('/') != std::string::npos || word.find('.') != std::string::npos) {
        *env.err << "tonarc: " << word << ": no such image file (try 'tonarc --help')\n";
        return kFailed;
      }
      std::string nearest;
      size_t best = 3;
      for (const Maker& maker : kMakers) {
        const size_t d = editDistance(word, maker.name);
        if (d < best && d < maker.name.size()) {
          best = d;
          nearest = std::string(maker.name);
        }
      }
      *env.err << "tonarc: '" << word << "' is not a tonarc command";
      if (!nearest.empty()) {
        *env.err << "; did you mean '" << nearest << "'?\n";
      } else {
        *env.err << " (try 'tonarc --help')\n";
      }
      return kUsageError;
    }
  }

  std::vector<std::string> reversed(words.rbegin(), words.rend());  // as CLI11 takes them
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
    *env.err << "tonarc: " << usageWords(e) << " (try '" << hint << "')\n";
    return kUsageError;
  }

  if (quiet && verbose) {
    *env.err << "tonarc: -q and -v exclude each other (try 'tonarc --help')\n";
    return kUsageError;
  }
  Session session(env, quiet     ? Verbosity::Quiet
                       : verbose ? Verbosity::Verbose
                                 : Verbosity::Normal);
  for (size_t i = 0; i < commands.size(); ++i) {
    if (!program.got_subcommand(subcommands[i])) continue;
    session.ignoreBadSectors = commands[i]->ignoresBadSectors();
    session.lockWait = commands[i]->lockWait();
    session.command = subcommands[i]->get_name();
    try {
      const int status = commands[i]->run(session);
      return session.standardInputRefused() ? kUsageError : status;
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
