// Bytes sent to the terminal: a scripted session of the real program (start,
// Tab, cursor keys, quit) on a pseudo-terminal, beside the bytes of one
// full-screen redraw of the main screen. The time per iteration includes
// short waits for the pseudo-terminal to settle and is not the point; the
// counters are.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/diskette.h"
#include "platform/terminal_console.h"
#include "shell/app.h"

namespace tonarc {
namespace {

// A drive with no disk in it: the session never reaches the floppy.
class EmptyDrive : public Diskette {
 public:
  void reset() override {}
  uint8_t read(Chs, int, std::span<uint8_t>) override { return diskstatus::kTimeout; }
  uint8_t write(Chs, int, std::span<const uint8_t>) override { return diskstatus::kTimeout; }
};

// An 80 x 25 pseudo-terminal with a TerminalConsole on its slave side; the
// master side is the "user": it types and counts what the program sends.
class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_row = kScreenRows;
    size.ws_col = kScreenCols;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    in_ = fdopen(slave, "r");
    out_ = fdopen(dup(slave), "w");
    auto opened = TerminalConsole::open({in_, out_, "xterm-256color"});
    if (auto* reason = std::get_if<std::string>(&opened)) throw std::runtime_error(*reason);
    console_ = std::move(std::get<std::unique_ptr<TerminalConsole>>(opened));
  }
  ~Pty() {
    console_.reset();
    drain();
    fclose(in_);
    fclose(out_);
    close(master_);
  }

  TerminalConsole& console() { return *console_; }
  void closeConsole() { console_.reset(); }

  void type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("typing failed");
    }
  }

  // Reads what the program sent until nothing more arrives for a moment
  // (the pseudo-terminal passes data on asynchronously); returns the count.
  size_t drain() {
    size_t total = 0;
    char buffer[4096];
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 5) <= 0) break;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      total += static_cast<size_t>(n);
    }
    return total;
  }

 private:
  int master_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  std::unique_ptr<TerminalConsole> console_;
};

struct Key {
  std::string bytes;  // as an xterm sends it
  int dosBytes;       // what the console delivers for it
};

const std::vector<Key> kSession = {
    {"\t", 1},     {"\033[B", 2}, {"\033[B", 2}, {"\033[B", 2}, {"\033[A", 2},
    {"\033[C", 2}, {"\033[D", 2}, {"\t", 1},     {"\033[B", 2}, {"\033[A", 2},
    {"\033", 1},   {"\033[C", 2}, {"\r", 1},  // Esc, Right, Enter: Quit!
};

// Hands App its own screen buffer and passes it on to the terminal console;
// types the next scripted key whenever the program wants one, and books the
// bytes sent to the phase they belong to.
class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(Pty& pty) : pty_(pty) {}

  void present() override {
    pty_.console().screen() = screen();
    pty_.console().present();
    account();
  }

  uint8_t readKey() override {
    if (pendingDosBytes_ == 0) {
      if (next_ == 0) {
        present();  // all of start-up on the terminal before the first key
        startupBytes = bytes_;
        mainScreen = screen();
      }
      if (next_ >= kSession.size()) throw std::runtime_error("the program wants more keys");
      pty_.type(kSession[next_].bytes);
      pendingDosBytes_ = kSession[next_].dosBytes;
      ++next_;
    }
    pty_.console().screen() = screen();
    uint8_t key = pty_.console().readKey();
    --pendingDosBytes_;
    account();
    return key;
  }

  void flushKeys() override { pty_.console().flushKeys(); }

  size_t total() {
    account();
    return bytes_;
  }

  size_t startupBytes = 0;
  CellScreen mainScreen;

 private:
  void account() { bytes_ += pty_.drain(); }

  Pty& pty_;
  size_t next_ = 0;
  int pendingDosBytes_ = 0;
  size_t bytes_ = 0;
};

void BM_TerminalBytes(benchmark::State& state) {
  std::setlocale(LC_ALL, "C.UTF-8");
  auto home = std::filesystem::temp_directory_path() / ("tonarc-bench-" + std::to_string(getpid()));
  double sessionBytes = 0, startupBytes = 0, keyBytes = 0, firstDrawBytes = 0, redrawBytes = 0;
  for (auto _ : state) {
    std::filesystem::create_directories(home);
    CellScreen mainScreen;
    try {
      Pty pty;
      EmptyDrive drive;
      ScriptedConsole console(pty);
      {
        App app(console, drive, home);
        app.run();
      }
      pty.closeConsole();  // the bytes that restore the terminal count too
      sessionBytes = static_cast<double>(console.total());
      startupBytes = static_cast<double>(console.startupBytes);
      mainScreen = console.mainScreen;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    keyBytes = (sessionBytes - startupBytes) / static_cast<double>(kSession.size());

    // The main screen drawn on a fresh terminal, then sent once more whole.
    Pty pty;
    pty.drain();
    pty.console().screen() = mainScreen;
    pty.console().present();
    firstDrawBytes = static_cast<double>(pty.drain());
    pty.console().redrawAll();
    pty.console().present();
    redrawBytes = static_cast<double>(pty.drain());
    std::filesystem::remove_all(home);
  }
  state.counters["session_bytes"] = sessionBytes;
  state.counters["startup_bytes"] = startupBytes;
  state.counters["keys"] = static_cast<double>(kSession.size());
  state.counters["bytes_per_key"] = keyBytes;
  state.counters["first_draw_bytes"] = firstDrawBytes;
  state.counters["full_redraw_bytes"] = redrawBytes;
  if (keyBytes > 0) state.counters["redraw_per_key_ratio"] = redrawBytes / keyBytes;
}
BENCHMARK(BM_TerminalBytes)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tonarc

BENCHMARK_MAIN();
