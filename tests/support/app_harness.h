#pragma once
// A whole application on the headless console: scripted keys in, screen rows
// and disk bytes out.

#include <string>
#include <string_view>

#include "terminal/headless_console.h"
#include "shell/app.h"
#include "support/fake_audition.h"
#include "support/fake_diskette.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace tonarc::testing {

// "" when both screens hold the same cells, else where and how they differ.
std::string screenDiff(const CellScreen& got, const CellScreen& want);

// Row 23 as a status message leaves it: a blank, the text, blanks to the end.
std::string messageRow(std::string_view text);

// Runs the command loop over everything scripted so far. True when the
// program ended through Quit!, false when the script ran dry first.
inline bool runScript(App& app) {
  try {
    app.commandLoop();
    return true;
  } catch (const KeyScriptExhausted&) {
    return false;
  }
}

struct AppHarness {
  HeadlessConsole console;
  FakeDiskette floppy;
  ScratchDir home;
  FakeAudition audition;
  // The real calls, counted, until a test makes them fail.
  FaultyOps ops;
  App app{console, floppy, home.path(), "/dev/fd0", ops, &audition};

  explicit AppHarness(bool start = true) {
    if (start) app.startUp();
  }
  // On a terminal of this size.
  AppHarness(int rows, int cols, bool start = true) : console(rows, cols) {
    if (start) app.startUp();
  }

  bool runScript() { return testing::runScript(app); }

  std::string row(int r) const { return console.screen().rowText(r); }
  // Columns [col, col + width) of a row as text.
  std::string text(int r, int col, int width) const;
  const Cell& cell(int r, int c) const { return console.screen().at(r, c); }
};

}  // namespace tonarc::testing
