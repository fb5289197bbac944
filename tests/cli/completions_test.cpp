// The shell completions the program makes of its own subcommands and
// options: bash run with the script loaded as it completes a command line,
// zsh and fish read for their syntax where they are installed.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

namespace fs = std::filesystem;

struct Shell {
  int status = -1;
  std::string out;
};

Shell runShell(const std::string& command) {
  Shell r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool installed(const std::string& shell) {
  return runShell("command -v " + shell + " >/dev/null 2>&1").status == 0;
}

std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CompletionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* shell : {"bash", "zsh", "fish"}) {
      CliResult r = cli.run({"--completions", shell});
      ASSERT_EQ(r.status, 0) << shell << r.err;
      scripts[shell] = dir.write(std::string("tonarc.") + shell,
                                 std::vector<uint8_t>(r.out.begin(), r.out.end()));
    }
  }

  // What bash offers for the words, the last being the one completed, in
  // `where`.
  std::set<std::string> offered(const std::vector<std::string>& words, const fs::path& where) {
    std::string array;
    for (const std::string& w : words) array += " " + quoted(w);
    const std::string script = "cd " + quoted(where.string()) + " && source " +
                               quoted(scripts["bash"].string()) + " && COMP_WORDS=(tonarc" + array +
                               ") && COMP_CWORD=" + std::to_string(words.size()) +
                               " && { _tonarc; printf '%s\\n' \"${COMPREPLY[@]}\"; }";
    Shell r = runShell("bash --norc --noprofile -c " + quoted(script));
    EXPECT_EQ(r.status, 0) << r.out;
    std::set<std::string> found;
    for (const std::string& line : linesOf(r.out)) {
      if (!line.empty()) found.insert(line);
    }
    return found;
  }

  // The options a subcommand's --help lists.
  std::vector<std::string> helpOptions(const std::string& command) {
    CliResult r = cli.run({command, "--help"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> options;
    const std::regex option(R"((?:^|[ ,])(--?[A-Za-z][A-Za-z0-9-]*))");
    bool inOptions = false;
    for (const std::string& line : linesOf(r.out)) {
      if (line.starts_with("Options:")) {
        inOptions = true;
        continue;
      }
      if (inOptions && (line.empty() || !line.starts_with("  "))) break;
      if (!inOptions) continue;
      // The names stand before the help's words, which start after a wide gap.
      const std::string names = line.substr(0, line.find("   ", 2));
      for (std::sregex_iterator it(names.begin(), names.end(), option), end; it != end; ++it) {
        options.push_back((*it)[1]);
      }
    }
    return options;
  }

  ScratchDir dir;
  Cli cli;
  std::map<std::string, fs::path> scripts;
};

const std::vector<std::string> kCommands = {
    "list",    "show", "set",       "export",   "import",    "copy",    "delete",
    "patches", "memo", "songs",     "song-out", "song-in",   "new",     "format",
    "dump",    "read", "write",     "convert",  "catalogue", "recover", "stick",
    "play",    "plot", "patch-out", "patch-in"};

TEST_F(CompletionsTest, BashOffersEverySubcommandAndEachOfItsOptions) {
  Shell registered =
      runShell("bash --norc --noprofile -c " +
               quoted("source " + quoted(scripts["bash"].string()) + " && complete -p tonarc"));
  EXPECT_EQ(registered.out, "complete -F _tonarc tonarc\n");

  const std::set<std::string> first = offered({""}, dir.path());
  for (const std::string& command : kCommands) EXPECT_TRUE(first.contains(command)) << command;
  EXPECT_EQ(offered({"pa"}, dir.path()),
            (std::set<std::string>{"patches", "patch-out", "patch-in"}));
  // "tonarc help SUBCOMMAND".
  EXPECT_TRUE(first.contains("help"));
  EXPECT_EQ(offered({"help", "so"}, dir.path()),
            (std::set<std::string>{"songs", "song-out", "song-in"}));

  for (const std::string& command : kCommands) {
    SCOPED_TRACE(command);
    const std::vector<std::string> options = helpOptions(command);
    EXPECT_GE(options.size(), 5u) << "--help, --wait, -q, -v and their own";
    // After the subcommand and after an argument of it alike.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{command, "-"},
          std::vector<std::string>{command, "x.img", "-"}}) {
      const std::set<std::string> found = offered(words, dir.path());
      for (const std::string& option : options) EXPECT_TRUE(found.contains(option)) << option;
    }
  }
  // The program's own options before a subcommand.
  const std::set<std::string> global = offered({"-"}, dir.path());
  for (const char* option : {"--floppy", "-q", "--quiet", "-v", "--verbose", "--version"}) {
    EXPECT_TRUE(global.contains(option)) << option;
  }
  EXPECT_FALSE(global.contains("--completions")) << "the build's own, not the user's";
}

TEST_F(CompletionsTest, ZshAndFishNameEverySubcommandAndEachOfItsOptions) {
  std::map<std::string, std::string> text;
  for (const char* shell : {"zsh", "fish"}) {
    const std::vector<uint8_t> bytes = ScratchDir::read(scripts[shell]);
    text[shell] = std::string(bytes.begin(), bytes.end());
  }
  for (const std::string& command : kCommands) {
    SCOPED_TRACE(command);
    // zsh: the subcommand's own case, each option a spec in it.
    const size_t zshCase = text["zsh"].find("\n        " + command + ")\n");
    ASSERT_NE(zshCase, std::string::npos);
    const std::string zshSpecs =
        text["zsh"].substr(zshCase, text["zsh"].find(";;", zshCase) - zshCase);
    // fish: the lines under the subcommand's condition.
    std::string fishLines;
    for (const std::string& line : linesOf(text["fish"])) {
      if (line.find("'__fish_seen_subcommand_from " + command + "'") != std::string::npos) {
        fishLines += line + "\n";
      }
    }
    EXPECT_NE(text["fish"].find("-a " + command + " -d "), std::string::npos);
    for (const std::string& option : helpOptions(command)) {
      EXPECT_NE(zshSpecs.find("'" + option + "["), std::string::npos) << "zsh " << option;
      const std::string fishName =
          option.starts_with("--") ? " -l " + option.substr(2) : " -s " + option.substr(1);
      EXPECT_NE(fishLines.find(fishName + " "), std::string::npos) << "fish " << option;
    }
  }
}

TEST_F(CompletionsTest, BashOffersImagesWhereAnImageGoesAndFilesWhereAFileGoes) {
  const fs::path files = dir / "files";
  fs::create_directories(files / "sub");
  for (const char* name :
       {"a.img", "b.sdk", "c.hfe", "d.out", "e.w30", "F.IMG", "kick.wav", "notes.txt"}) {
    dir.write("files/" + std::string(name), {0});
  }
  const std::set<std::string> images = {"a.img", "b.sdk", "c.hfe", "d.out",
                                        "e.w30", "F.IMG", "sub"};
  EXPECT_EQ(offered({"list", ""}, files), images);
  EXPECT_EQ(offered({"-q", "list", "a.img", ""}, files), images) << "list takes images";
  EXPECT_EQ(offered({"show", "a.img", ""}, files), std::set<std::string>{}) << "a TONE";
  // The files an import reads, after the image.
  const std::set<std::string> all = {"a.img", "b.sdk",    "c.hfe",     "d.out", "e.w30",
                                     "F.IMG", "kick.wav", "notes.txt", "sub"};
  EXPECT_EQ(offered({"import", "a.img", ""}, files), all);
  EXPECT_EQ(offered(
                {
                    "import",
                    "",
                },
                files),
            images);
  EXPECT_EQ(offered({"export", "a.img", "-o", ""}, files), all);
  EXPECT_EQ(offered({"export", "a.img", "--bank", ""}, files), std::set<std::string>{});
  EXPECT_EQ(offered({"catalogue", ""}, files), std::set<std::string>{"sub"});
  // A name no image extension fits: every file, for a device or an image named otherwise.
  EXPECT_EQ(offered({"list", "n"}, files), std::set<std::string>{"notes.txt"});
  // Without a subcommand: the subcommands and the images the full-screen program opens.
  const std::set<std::string> first = offered({""}, files);
  EXPECT_TRUE(first.contains("list"));
  EXPECT_TRUE(first.contains("e.w30"));
  EXPECT_FALSE(first.contains("kick.wav"));
}

TEST_F(CompletionsTest, TheBuiltScriptsAreTheProgramsOwn) {
  for (const char* shell : {"bash", "zsh", "fish"}) {
    std::ifstream built(fs::path(TONARC_COMPLETIONS) / (std::string("tonarc.") + shell));
    ASSERT_TRUE(built) << shell;
    std::stringstream text;
    text << built.rdbuf();
    EXPECT_EQ(text.str(), cli.run({"--completions", shell}).out) << shell;
  }
  CliResult other = cli.run({"--completions", "tcsh"});
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.err, "tonarc: --completions takes bash, zsh or fish\n");
}

TEST_F(CompletionsTest, ZshAndFishReadTheirScripts) {
  EXPECT_EQ(runShell("bash -n " + quoted(scripts["bash"].string()) + " 2>&1").status, 0);
  int checked = 0;
  if (installed("zsh")) {
    Shell r = runShell("zsh -n " + quoted(scripts["zsh"].string()) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    ++checked;
  }
  if (installed("fish")) {
    Shell r = runShell("fish --no-execute " + quoted(scripts["fish"].string()) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    ++checked;
  }
  if (checked < 2) GTEST_SKIP() << "zsh or fish is not installed";
}

}  // namespace
}  // namespace tonarc::testing
