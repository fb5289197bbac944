#include "support/tmux_pane.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "terminal/cp437.h"

namespace tonarc::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

Outcome run(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    unsetenv("TMUX");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  Outcome result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}


Pane::Pane(const PaneSetup& setup) {
  static int counter = 0;
  dir_ = fs::temp_directory_path() /
         ("tonarc-pane-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  socket_ = (dir_ / "tmux.sock").string();
  fs::remove_all(dir_);
  fs::create_directories(dir_ / "start");
  if (setup.prepare) setup.prepare(startDir());
  std::string d = shellQuoted(dir_.string());
  std::string device =
      setup.floppy.empty() ? (dir_ / "nofloppy").string() : setup.floppy.string();
  std::string args;
  for (const std::string& arg : setup.args) args += " " + shellQuoted(arg);
  std::string env;
  for (const std::string& entry : setup.env) env += " " + shellQuoted(entry);
  std::string command = "cd " + shellQuoted(startDir().string()) +
                        " && env TERM=xterm-256color LANG=" + shellQuoted(setup.locale) +
                        " LC_ALL=" + shellQuoted(setup.locale) + env + " " +
                        shellQuoted(TONARC_BINARY) +
                        " --floppy " + shellQuoted(device) + args + " 2> " + d +
                        "/err; echo $? > " + d + "/exit.tmp; mv " + d + "/exit.tmp " + d +
                        "/exit; exec sleep 600";
  started_ = tmux({"new-session", "-d", "-x", "80", "-y", "25", command}).status == 0;
}

Pane::~Pane() {
  tmux({"kill-server"});
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

Outcome Pane::tmux(std::vector<std::string> args) {
  args.insert(args.begin(), {"tmux", "-u", "-S", socket_, "-f", "/dev/null"});
  return run(args);
}

std::string Pane::text(int row, int col, int width) {
  std::stringstream lines(tmux({"capture-pane", "-p"}).out);
  std::string line;
  for (int r = 0; r <= row && std::getline(lines, line); ++r) {
  }
  std::string cells = cp437FromUtf8(line);
  cells.resize(std::max<size_t>(cells.size(), 80), ' ');
  return utf8FromCp437(cells.substr(col, width));
}

bool Pane::waitForText(int row, int col, const std::string& want,
                       std::chrono::milliseconds limit) {
  int width = static_cast<int>(cp437FromUtf8(want).size());
  return waitFor([&] { return text(row, col, width) == want; }, limit);
}

bool Pane::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(30ms);
  }
  return false;
}

void Pane::press(const std::string& key) {
  tmux({"send-keys", key});
  std::this_thread::sleep_for(80ms);
}

void Pane::type(const std::string& text) {
  for (char c : text) press(std::string(1, c));
}

std::optional<int> Pane::waitForExit() {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(dir_ / "exit");
    int code;
    if (in >> code) return code;
    std::this_thread::sleep_for(30ms);
  }
  return std::nullopt;
}

std::string Pane::errors() {
  std::ifstream in(dir_ / "err");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool tmuxAvailable() { return run({"tmux", "-V"}).status == 0; }

std::string message(const std::string& text) {
  std::string row = " " + text;
  row.resize(79, ' ');
  return row;
}

// D, FILE, and the image `down` places down the chooser's list.
void openImage(Pane& pane, int down) {
  pane.press("d");
  pane.press("Right");
  pane.press("Enter");
  for (int i = 0; i < down; ++i) pane.press("Down");
  pane.press("Enter");
}

void quit(Pane& pane) {
  pane.press("Escape");
  pane.press("Right");
  pane.press("Enter");
  auto code = pane.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(pane.errors(), "");
}

}  // namespace tonarc::testing
