#pragma once
// The real tonarc binary in a private tmux server: one 80 x 25 pane runs it
// in a fresh start directory, send-keys types, capture-pane reads the screen
// back as the user sees it. The pane's shell records the exit code and the
// error output, then stays.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonarc::testing {

struct ProcessOutcome {
  int status = -1;  // exit code, or -1 when the program did not run
  std::string out;
};

// Runs a program without a shell, so no argument needs quoting.
ProcessOutcome runProcess(const std::vector<std::string>& argv);
bool tmuxAvailable();

class TmuxPane {
 public:
  // args go to tonarc after the binary's name.
  explicit TmuxPane(const std::vector<std::string>& args = {});
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started() const { return started_; }
  // The pane's own directory (for files beside the start directory, such as
  // a floppy device file) and the directory tonarc starts in, inside it.
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path startDir() const { return dir_ / "start"; }

  ProcessOutcome tmux(std::vector<std::string> args);

  // Columns [col, col + width) of a row, as UTF-8.
  std::string text(int row, int col, int width);
  // Waits until the cells from (row, col) read want.
  bool waitForText(int row, int col, const std::string& want,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool waitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

  // One key (a tmux key name such as "Enter", "Right" or "a") at a time, with
  // a pause longer than the Esc timeout.
  void press(const std::string& key);
  // Each character of text as its own key.
  void type(const std::string& text);

  std::optional<int> waitForExit();
  std::string errors();

 private:
  std::string socket_;
  std::filesystem::path dir_;
  bool started_ = false;
};

// Row 23 as a status message leaves it: a blank, the text, blanks to column 78.
std::string statusRow(const std::string& text);

}  // namespace tonarc::testing
