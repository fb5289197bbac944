#pragma once
// One command of the main screen run alone, without App: a CommandContext
// of its own on the headless console, with disks in memory in its panels.
// A test calls the command with it and looks at the Reactions it returns
// and at what it wrote, to the screen and to the disks.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/headless_console.h"
#include "shell/command.h"
#include "shell/main_screen.h"
#include "shell/panels.h"
#include "shell/screen_prompts.h"
#include "support/fake_audition.h"
#include "support/fake_diskette.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {

struct CommandBench {
  HeadlessConsole console;
  FakeDiskette floppy;
  ScratchDir home;
  Ui ui{console};
  Panels drives;
  MainScreen screen{ui, drives};
  ScreenPrompts prompts{ui, drives, floppy};
  FakeAudition audition;
  CommandContext context{ui,     drives,     screen,          prompts,     floppy,
                         "/dev/fd0", systemFileOps(), home.path(), audition};

  // The working folders made and the main screen drawn, DRIVE 1 active.
  CommandBench();

  // A disk image in memory in a panel, shown as choosing it shows it; the
  // bytes stay at hand to look at what the command wrote.
  std::shared_ptr<std::vector<uint8_t>> load(Panel& drive, std::vector<uint8_t> image);

  // Keys for the command: '^' 'v' '<' '>' are the arrow keys, every other
  // character is that key.
  void type(std::string_view keys);
  // The command over the keys typed, which it must read to the last.
  Reactions run(Command command, std::string_view keys = {});

  // What a status line shows: it is drawn the way the command loop draws it.
  std::string statusOf(const StatusLine& status);
  std::string row(int r) const { return console.screen().rowText(r); }
  // Columns [col, col + width) of a row as text.
  std::string text(int r, int col, int width) const;
  const Cell& cell(int r, int c) const { return console.screen().at(r, c); }
};

}  // namespace tonarc::testing
