#include "support/tmux_pane.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/cp437.h"

namespace tonarc::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

ProcessOutcome runProcess(const std::vector<std::string>& argv) {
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
  ProcessOutcome result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool tmuxAvailable() { return runProcess({"tmux", "-V"}).status == 0; }

TmuxPane::TmuxPane(const std::vector<std::string>& args) {
  static int counter = 0;
  dir_ = fs::temp_directory_path() /
         ("tonarc-pane-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  // The server's socket lives in our directory and goes with it.
  socket_ = (dir_ / "tmux.sock").string();
  fs::remove_all(dir_);
  fs::create_directories(startDir());
  std::string binary = quoted(TONARC_BINARY);
  for (const auto& a : args) binary += " " + quoted(a);
  std::string d = quoted(dir_.string());
  std::string command = "cd " + quoted(startDir().string()) +
                        " && env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " + binary +
                        " 2> " + d + "/err; echo $? > " + d + "/exit.tmp; mv " + d + "/exit.tmp " +
                        d + "/exit; exec sleep 600";
  started_ = tmux({"new-session", "-d", "-x", "80", "-y", "25", command}).status == 0;
}

TmuxPane::~TmuxPane() {
  tmux({"kill-server"});
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

ProcessOutcome TmuxPane::tmux(std::vector<std::string> args) {
  args.insert(args.begin(), {"tmux", "-u", "-S", socket_, "-f", "/dev/null"});
  return runProcess(args);
}

std::string TmuxPane::text(int row, int col, int width) {
  std::stringstream lines(tmux({"capture-pane", "-p"}).out);
  std::string line;
  for (int r = 0; r <= row; ++r) {
    if (!std::getline(lines, line)) line.clear();
  }
  std::string cells = cp437FromUtf8(line);
  cells.resize(std::max<size_t>(cells.size(), 80), ' ');
  return utf8FromCp437(cells.substr(col, width));
}

bool TmuxPane::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(30ms);
  }
  return condition();
}

bool TmuxPane::waitForText(int row, int col, const std::string& want,
                           std::chrono::milliseconds limit) {
  int width = static_cast<int>(cp437FromUtf8(want).size());
  return waitFor([&] { return text(row, col, width) == want; }, limit);
}

void TmuxPane::press(const std::string& key) {
  tmux({"send-keys", key});
  std::this_thread::sleep_for(80ms);
}

void TmuxPane::type(const std::string& text) {
  for (char c : text) {
    tmux({"send-keys", "-l", std::string(1, c)});
    std::this_thread::sleep_for(80ms);
  }
}

std::optional<int> TmuxPane::waitForExit() {
  std::optional<int> code;
  waitFor([&] {
    std::ifstream in(dir_ / "exit");
    int value;
    if (in >> value) code = value;
    return code.has_value();
  });
  return code;
}

std::string TmuxPane::errors() {
  std::ifstream in(dir_ / "err");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string statusRow(const std::string& text) {
  std::string row = " " + text;
  row.resize(79, ' ');
  return row;
}

}  // namespace tonarc::testing
