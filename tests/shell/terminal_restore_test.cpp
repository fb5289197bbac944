// The real program in a pseudo-terminal, ended by a signal from outside or
// by a crash: the terminal comes back as it was, and a crash says so.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include "support/scratch_dir.h"

namespace tonarc::testing {
namespace {

class ProgramInPty {
 public:
  explicit ProgramInPty(const std::filesystem::path& home) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (::chdir(home.c_str()) != 0) _exit(126);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LANG", "C.UTF-8", 1);
      ::execl(TONARC_BINARY, "tonarc", "--floppy", "/nonexistent-floppy", static_cast<char*>(nullptr));
      _exit(127);
    }
    tcgetattr(master_, &before_);
  }
  ~ProgramInPty() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ > 0 && master_ >= 0; }

  // Reads until `text` has been seen or the time is up.
  bool waitFor(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (!readSome(50)) continue;
    }
    return true;
  }

  // The signal that ended the program, 0 when it exited by itself (a
  // sanitizer that caught the crash first), -1 when it did not end.
  int endedBy(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      readSome(20);
      if (std::chrono::steady_clock::now() > end) return -1;
    }
    reaped_ = true;
    while (readSome(20)) {
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  const std::string& output() const { return output_; }
  termios modesNow() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  const termios& modesBefore() const { return before_; }

 private:
  bool readSome(int ms) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, ms) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  termios before_{};
  std::string output_;
};

TEST(TerminalRestore, ASignalOrACrashGivesTheTerminalBack) {
  struct Case {
    int signal;
    const char* said;  // on the restored terminal, or "" for nothing
  };
  // A crash is passed on to what handled it before: the default action, or
  // a sanitizer's report and exit.
  const Case cases[] = {
      {SIGTERM, ""},
      {SIGHUP, ""},
      {SIGINT, ""},
      {SIGSEGV, "tonarc: internal error: segmentation fault"},
      {SIGABRT, "tonarc: internal error: aborted"},
  };
  for (const Case& c : cases) {
    ScratchDir home;
    ProgramInPty program(home.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitFor("Tonarchivator")) << strsignal(c.signal);
    const std::string::size_type drawn = program.output().size();
    int end = program.endedBy(c.signal);
    if (*c.said == '\0') {
      EXPECT_EQ(end, c.signal) << strsignal(c.signal);
    } else {
      EXPECT_GE(end, 0) << strsignal(c.signal) << ": still running";
    }
    const std::string after = program.output().substr(drawn);
    EXPECT_NE(after.find("\033[?1049l"), std::string::npos)
        << strsignal(c.signal) << ": the alternate screen was not left";
    if (*c.said != '\0') {
      EXPECT_NE(after.find(c.said), std::string::npos) << after;
    }
    termios now = program.modesNow();
    EXPECT_NE(now.c_lflag & ECHO, 0u) << strsignal(c.signal) << ": echo is off";
    EXPECT_NE(now.c_lflag & ICANON, 0u) << strsignal(c.signal) << ": still raw";
  }
}

}  // namespace
}  // namespace tonarc::testing
