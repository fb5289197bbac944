// The real tonarc binary in a terminal: tmux runs it, send-keys types, and
// capture-pane reads the screen back as the user sees it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal/cp437.h"
#include "support/tmux_pane.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::Outcome;
using testing::run;
using testing::tmuxAvailable;

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One tmux server of our own (private socket) with one pane running tonarc
// in a fresh start directory. The pane's shell records the terminal modes
// before and after, tonarc's pid, exit code and error output, then stays.
class TonarcPane {
 public:
  TonarcPane(int width, int height, const std::vector<std::string>& args = {}) {
    static int counter = 0;
    std::string name = "tonarc-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    dir_ = fs::temp_directory_path() / name;
    // The server's socket lives in our directory and goes with it.
    socket_ = (dir_ / "tmux.sock").string();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "start");
    std::string binary = quoted(TONARC_BINARY);
    for (const auto& a : args) binary += " " + quoted(a);
    std::string d = quoted(dir_.string());
    std::string command = "cd " + quoted((dir_ / "start").string()) + " && stty -g > " + d +
                          "/before; " + "sh -c 'echo $$ > \"$0\"; shift; exec \"$@\"' " + d +
                          "/pid x " + "env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                          binary + " 2> " + d + "/err; " + "status=$?; stty -g > " + d +
                          "/after; " + "echo $status > " + d + "/exit.tmp; mv " + d + "/exit.tmp " +
                          d + "/exit; " + "exec sleep 600";
    started_ = tmux({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height),
                     command})
                   .status == 0;
  }

  ~TonarcPane() {
    tmux({"kill-server"});
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  bool started() const { return started_; }
  fs::path startDir() const { return dir_ / "start"; }

  Outcome tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-u", "-S", socket_, "-f", "/dev/null"});
    return run(args);
  }

  // The pane's rows, as code page 437 bytes so that a column is one byte,
  // each padded to the pane width.
  std::vector<std::string> rows() {
    std::vector<std::string> result;
    std::stringstream lines(tmux({"capture-pane", "-p"}).out);
    for (std::string line; std::getline(lines, line);) {
      std::string row = cp437FromUtf8(line);
      row.resize(std::max<size_t>(row.size(), 80), ' ');
      result.push_back(row);
    }
    return result;
  }

  std::string row(int index) {
    auto all = rows();
    return index < static_cast<int>(all.size()) ? all[index] : std::string();
  }

  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(30ms);
    }
    return condition();
  }

  bool waitForRow(int index, const std::string& utf8Text, int column = 0) {
    std::string want = cp437FromUtf8(utf8Text);
    return waitFor([&] { return row(index).compare(column, want.size(), want) == 0; });
  }

  // One key at a time, with a pause longer than the Esc timeout, so that a
  // lone Esc is not taken for the start of an Alt key or escape sequence.
  void press(const std::string& key) {
    tmux({"send-keys", key});
    std::this_thread::sleep_for(80ms);
  }

  std::optional<int> exitCode() {
    auto text = readFile(dir_ / "exit");
    if (!text) return std::nullopt;
    return std::stoi(*text);
  }

  std::optional<int> waitForExit() {
    waitFor([&] { return exitCode().has_value(); });
    return exitCode();
  }

  std::string file(const std::string& name) { return readFile(dir_ / name).value_or(""); }

 private:
  std::string socket_;
  fs::path dir_;
  bool started_ = false;
};

#define REQUIRE_TMUX()                                       \
  do {                                                       \
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is missing"; \
  } while (0)

const std::string kRow0 = "─────────┬ DRIVE 1 Information";
const std::string kDialogTop = "╔═════════════════╗";
const std::string kDialogMiddle = "║ Continue  Quit! ║";
const std::string kDialogBottom = "╚═════════════════╝";

bool startsWith(const std::string& cp437Row, const std::string& utf8Text, int column = 0) {
  std::string want = cp437FromUtf8(utf8Text);
  return cp437Row.compare(column, want.size(), want) == 0;
}

TEST(Tmux, MainScreenQuitDialogAndQuit) {
  REQUIRE_TMUX();
  TonarcPane pane(80, 25);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForRow(0, kRow0)) << pane.row(0);
  ASSERT_TRUE(pane.waitFor([&] { return pane.row(24).find("V3.5") != std::string::npos; }))
      << pane.row(24);
  for (const char* dir : {"D_IMAGES", "WAVES", "SEQUENCE"}) {
    EXPECT_TRUE(fs::is_directory(pane.startDir() / dir)) << dir;
  }
  auto mainScreen = pane.rows();

  // Ctrl+C is an ordinary key: nothing happens, the program goes on.
  pane.press("C-c");
  EXPECT_FALSE(pane.exitCode().has_value());

  pane.press("Escape");
  ASSERT_TRUE(pane.waitForRow(10, kDialogMiddle, 32)) << pane.row(10);
  auto dialog = pane.rows();
  EXPECT_TRUE(startsWith(dialog[9], kDialogTop, 32)) << dialog[9];
  EXPECT_TRUE(startsWith(dialog[11], kDialogBottom, 32)) << dialog[11];

  // Esc in the dialog: back to the loop, the screen as it was.
  pane.press("Escape");
  ASSERT_TRUE(pane.waitFor([&] { return pane.rows() == mainScreen; }));

  pane.press("Escape");
  ASSERT_TRUE(pane.waitForRow(10, kDialogMiddle, 32)) << pane.row(10);
  pane.press("Right");
  pane.press("Enter");
  auto code = pane.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(pane.file("err"), "");
  // The terminal is restored: the same modes, and the main screen is gone.
  EXPECT_EQ(pane.file("before"), pane.file("after"));
  EXPECT_FALSE(startsWith(pane.row(0), kRow0)) << pane.row(0);
}

// xterm's and GNOME Terminal's default size: every row but the title row,
// with the status line on the last row; a 25th row brings the title back.
TEST(Tmux, TwentyFourRowsShowAllButTheTitleRow) {
  REQUIRE_TMUX();
  TonarcPane pane(80, 24);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForRow(0, kRow0)) << pane.row(0);
  ASSERT_TRUE(pane.waitForRow(23, " [F]ormat [G]MID>W30")) << pane.row(23);
  EXPECT_EQ(pane.rows().size(), 24u);
  EXPECT_TRUE(startsWith(pane.row(22), "─────────┴──────────────┴")) << pane.row(22);
  EXPECT_EQ(pane.row(23).find("V3.5"), std::string::npos) << pane.row(23);
  auto small = pane.rows();

  // The dialogs work there as anywhere.
  pane.press("Escape");
  ASSERT_TRUE(pane.waitForRow(10, kDialogMiddle, 32)) << pane.row(10);
  pane.press("Escape");
  ASSERT_TRUE(pane.waitFor([&] { return pane.rows() == small; }));

  pane.tmux({"resize-window", "-x", "80", "-y", "25"});
  ASSERT_TRUE(pane.waitFor([&] { return pane.row(24).find("V3.5") != std::string::npos; }))
      << pane.row(24);
  EXPECT_TRUE(startsWith(pane.row(23), " [F]ormat [G]MID>W30")) << pane.row(23);
  pane.tmux({"resize-window", "-x", "80", "-y", "24"});
  ASSERT_TRUE(pane.waitFor([&] { return pane.rows() == small; }));
  EXPECT_FALSE(pane.exitCode().has_value());
}

// A wider terminal's status line takes a long message whole.
TEST(Tmux, TheStatusLineUsesTheTerminalsWidth) {
  REQUIRE_TMUX();
  const std::string name = std::string(90, 'n') + ".img";
  const fs::path dir = fs::temp_directory_path() / ("tonarc-wide-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / name) << "hello\n";
  {
    TonarcPane pane(140, 25, {(dir / name).string()});
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.waitForRow(0, kRow0)) << pane.row(0);
    const std::string said = " " + name + ": not a disk image: 6 bytes";
    ASSERT_TRUE(pane.waitForRow(23, said)) << pane.row(23);
    EXPECT_EQ(pane.row(23).find('~'), std::string::npos) << pane.row(23);
    EXPECT_TRUE(startsWith(pane.row(22), "─────────┴")) << pane.row(22);
  }
  fs::remove_all(dir);
}

TEST(Tmux, TooSmallTerminalIsRefusedUntouched) {
  REQUIRE_TMUX();
  TonarcPane pane(60, 20);
  ASSERT_TRUE(pane.started());
  auto code = pane.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  std::string err = pane.file("err");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("60 x 20"), std::string::npos) << err;
  EXPECT_NE(err.find("80 x 24"), std::string::npos) << err;
  EXPECT_EQ(pane.file("before"), pane.file("after"));
  // Nothing was drawn: the pane holds no output at all.
  for (const auto& row : pane.rows()) EXPECT_EQ(row, std::string(row.size(), ' '));
  EXPECT_FALSE(fs::exists(pane.startDir() / "WAVES"));
}

TEST(Tmux, ShrinkingShowsANoticeAndGrowingRedraws) {
  REQUIRE_TMUX();
  TonarcPane pane(80, 25);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForRow(0, kRow0)) << pane.row(0);
  auto mainScreen = pane.rows();

  pane.tmux({"resize-window", "-x", "70", "-y", "20"});
  ASSERT_TRUE(pane.waitFor([&] {
    for (const auto& row : pane.rows()) {
      if (row.find("needs at least 80 x 24") != std::string::npos) return true;
    }
    return false;
  }));
  // Keys typed meanwhile are dropped: Esc would open the quit dialog.
  pane.press("Escape");

  pane.tmux({"resize-window", "-x", "80", "-y", "25"});
  ASSERT_TRUE(pane.waitFor([&] { return pane.rows() == mainScreen; }));
  EXPECT_FALSE(pane.exitCode().has_value());
}

TEST(Tmux, TerminationSignalRestoresTheTerminal) {
  REQUIRE_TMUX();
  TonarcPane pane(80, 25);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.waitForRow(0, kRow0)) << pane.row(0);
  std::string pid = pane.file("pid");
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(kill(std::stoi(pid), SIGTERM), 0);
  auto code = pane.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 128 + SIGTERM);
  EXPECT_EQ(pane.file("before"), pane.file("after"));
  EXPECT_FALSE(startsWith(pane.row(0), kRow0)) << pane.row(0);
}

TEST(Binary, VersionHelpAndBadArguments) {
  Outcome version = run({TONARC_BINARY, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tonarc ") + TONARC_VERSION + "\n");

  Outcome help = run({TONARC_BINARY, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--floppy PATH"), std::string::npos);

  EXPECT_EQ(run({TONARC_BINARY, "--bogus"}).status, 2);
  EXPECT_EQ(run({TONARC_BINARY, "--floppy"}).status, 2);
}

TEST(Binary, NoTerminalIsRefused) {
  // Standard output is the pipe run() reads: no terminal.
  Outcome result = run({TONARC_BINARY});
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace tonarc
