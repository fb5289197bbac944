// The full-screen program idle: tonarc started without arguments on a
// pseudo-terminal of 80 x 25 (in an empty folder of its own), and once it
// has drawn its screen and waited a second, the memory it holds resident;
// beside it a C program that sets up ncurses, draws a line and waits for a
// key (bench/reference/idle_curses.c). Each is started five times by turns;
// the medians and their ratio are printed.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "bench_files.h"

namespace {

// VmRSS of a process, in KiB.
std::optional<long> residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

// The program started on a terminal of its own in `dir`; its resident
// memory once its output has been quiet for a second.
std::optional<long> idleResident(const std::string& program, const std::string& dir) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Its output read as it comes, until a second passes without any.
  std::vector<char> buffer(65536);
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) break;
    if (::read(master, buffer.data(), buffer.size()) <= 0) break;
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) break;
  }
  std::optional<long> kib = residentKiB(pid);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(master);
  return kib;
}

long median(std::vector<long> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  tonarc::bench::TempDir dir;
  std::vector<long> ours, theirs;
  for (int turn = 0; turn < 5; ++turn) {
    auto a = idleResident(TONARC_BINARY, dir.path().string());
    auto b = idleResident(TONARC_IDLE_REFERENCE, dir.path().string());
    if (!a || !b) {
      std::fprintf(stderr, "cannot start %s\n", a ? TONARC_IDLE_REFERENCE : TONARC_BINARY);
      return 1;
    }
    ours.push_back(*a);
    theirs.push_back(*b);
  }
  const long program = median(ours), reference = median(theirs);
  char label[160];
  std::snprintf(label, sizeof label, "full-screen program idle: %.1f MB / minimal ncurses %.1f MB",
                static_cast<double>(program) / 1024, static_cast<double>(reference) / 1024);
  std::printf("Resident memory, median of 5 starts each, by turns:\n");
  tonarc::bench::printRatio(label, static_cast<double>(program) / static_cast<double>(reference), 2);
  return 0;
}
