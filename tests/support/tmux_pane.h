#pragma once
// The real tonarc binary in a private tmux server: send-keys types,
// capture-pane reads the screen, and the start directory holds the files the
// program made.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonarc::testing {

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs a program without a shell, so no argument needs quoting.
Outcome run(const std::vector<std::string>& argv);

bool tmuxAvailable();

// How a pane starts tonarc.
struct PaneSetup {
  // The block device tonarc is given; by default a path where none is.
  std::filesystem::path floppy;
  std::vector<std::string> args;   // after --floppy
  std::string locale = "C.UTF-8";  // LANG and LC_ALL
  std::vector<std::string> env;    // more of its environment, "NAME=value"
  // Puts files into the start directory before tonarc starts.
  std::function<void(const std::filesystem::path& startDir)> prepare;
};

inline PaneSetup withFloppy(const std::filesystem::path& floppy) {
  PaneSetup setup;
  setup.floppy = floppy;
  return setup;
}

// One 80 x 25 pane running tonarc in a fresh start directory; the pane's
// shell records the exit code, then stays.
class Pane {
 public:
  explicit Pane(const std::filesystem::path& floppy = {}) : Pane(withFloppy(floppy)) {}
  explicit Pane(const PaneSetup& setup);
  ~Pane();
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  bool started() const { return started_; }
  std::filesystem::path startDir() const { return dir_ / "start"; }
  std::filesystem::path scratchDir() const { return dir_; }

  Outcome tmux(std::vector<std::string> args);
  // Columns [col, col + width) of a row, as UTF-8.
  std::string text(int row, int col, int width);
  // Waits until the cells from (row, col) read want.
  bool waitForText(int row, int col, const std::string& want,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool waitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));
  // One key at a time, with a pause longer than the Esc timeout.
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

// A status line row as capture-pane shows it: the text from column 1.
std::string message(const std::string& text);

// D, FILE, and the image `down` places down the chooser's list.
void openImage(Pane& pane, int down);

// Esc, Quit!, and checks the exit code 0 and an empty stderr.
void quit(Pane& pane);

}  // namespace tonarc::testing
