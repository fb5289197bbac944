// Bytes sent to the terminal for single keys, each beside the number of
// screen cells the key changed: the real program on a pseudo-terminal of 80
// x 25, its DRIVE 1 showing an image of 32 tones (a full tone list) chosen
// with D, FILE and Enter as a user would. The keys measured: one cursor move
// down the list, one to the next column, Tab to DRIVE 2 and back, D opening
// its DISK/FILE dialog and Esc closing it. The reference is the same main
// screen sent whole once more (what a terminal that redraws everything sends
// for every key); each key's bytes are printed as a share of it.
//
// The bytes are counted exactly, not by waiting for the terminal to go
// quiet: after the program has presented its screen and before it reads the
// next key, a marker that no terminal output holds (bytes 0xFF and 0xFE are
// never UTF-8) is written behind its output, and everything the terminal
// received before the marker is that key's. The times are not the point.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "bench_files.h"
#include "media/diskette.h"
#include "terminal/terminal_console.h"
#include "shell/app.h"
#include "volume/tone_record.h"
#include "wave/wave_import.h"

namespace tonarc {
namespace {

namespace fs = std::filesystem;

// A drive with no disk in it: the session never reads the floppy.
class EmptyDrive : public Diskette {
 public:
  void reset() override {}
  uint8_t read(Chs, int, std::span<uint8_t>) override { return diskstatus::kTimeout; }
  uint8_t write(Chs, int, std::span<const uint8_t>) override { return diskstatus::kTimeout; }
};

constexpr char kMarker[] = "\xFF\xFE\xFF\xFE";

// An 80 x 25 pseudo-terminal with a TerminalConsole on its slave side. The
// master side is the user's terminal: a thread keeps reading it, so the
// program never waits for room to write.
class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_row = kScreenRows;
    size.ws_col = kScreenCols;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    in_ = fdopen(dup(slave_), "r");
    out_ = fdopen(dup(slave_), "w");
    reader_ = std::thread([this] { readTerminal(); });
    auto opened = TerminalConsole::open({in_, out_, "xterm-256color"});
    if (auto* reason = std::get_if<std::string>(&opened)) {
      stop();
      throw std::runtime_error(*reason);
    }
    console_ = std::move(std::get<std::unique_ptr<TerminalConsole>>(opened));
  }
  ~Pty() {
    console_.reset();
    stop();
  }

  TerminalConsole& console() { return *console_; }
  // Restores the terminal as the program does when it ends.
  void closeConsole() { console_.reset(); }

  void type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("typing failed");
    }
  }

  // The bytes the program sent since the last call.
  size_t takeSent() {
    fflush(out_);
    if (write(slave_, kMarker, 4) != 4) throw std::runtime_error("marker not written");
    std::unique_lock lock(mutex_);
    size_t at = std::string::npos;
    const bool seen = arrived_.wait_for(lock, std::chrono::seconds(20), [&] {
      at = received_.find(kMarker);
      return at != std::string::npos;
    });
    if (!seen) throw std::runtime_error("the terminal output never arrived");
    received_.erase(0, at + 4);
    return at;
  }

 private:
  void readTerminal() {
    char buffer[4096];
    while (!stopping_) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      received_.append(buffer, static_cast<size_t>(n));
      arrived_.notify_all();
    }
  }
  void stop() {
    if (reader_.joinable()) {
      stopping_ = true;
      reader_.join();
    }
    if (in_) fclose(in_);
    if (out_) fclose(out_);
    in_ = out_ = nullptr;
    close(slave_);
    close(master_);
  }

  int master_ = -1;
  int slave_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  std::unique_ptr<TerminalConsole> console_;
  std::thread reader_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string received_;
};

struct Step {
  const char* label;  // empty: a key of the way there, not measured
  std::string bytes;  // as an xterm sends the key
  int dosBytes;       // what the console delivers for it
};

const std::vector<Step> kSession = {
    {"", "d", 1},
    {"", "\033[C", 2},
    {"", "\r", 1},  // D, FILE, Enter
    {"", "\r", 1},  // the first image: FULL.SDK
    {"Down: one tone down the full list", "\033[B", 2},
    {"Right: a column over", "\033[C", 2},
    {"Tab: to DRIVE 2", "\t", 1},
    {"Tab: back to DRIVE 1", "\t", 1},
    {"D: its DISK/FILE dialog opened", "d", 1},
    {"Esc: the dialog closed", "\033", 1},
    {"", "\033", 1},
    {"", "\033[C", 2},
    {"", "\r", 1},  // Esc, Right, Enter: Quit!
};

// The key of the session first measured: the main screen before it shows the
// full list.
constexpr size_t kFirstMeasured = 4;

int cellsChanged(const CellScreen& before, const CellScreen& after) {
  int n = 0;
  for (size_t i = 0; i < before.cells.size(); ++i) n += before.cells[i] != after.cells[i];
  return n;
}

struct KeyFigures {
  size_t bytes = 0;
  int cells = 0;
};

// Hands App its own screen buffer and passes it on to the terminal console;
// types the next key of the session whenever the program wants one, and
// books the bytes sent and the cells changed since the key before.
class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(Pty& pty) : pty_(pty) {}

  void present() override {
    pty_.console().screen() = screen();
    pty_.console().present();
  }

  uint8_t readKey() override {
    if (pendingDosBytes_ == 0) {
      present();
      book();
      if (next_ >= kSession.size()) throw std::runtime_error("the program wants more keys");
      if (next_ == kFirstMeasured) fullListScreen = screen();
      pty_.type(kSession[next_].bytes);
      pendingDosBytes_ = kSession[next_].dosBytes;
      ++next_;
    }
    pty_.console().screen() = screen();
    uint8_t key = pty_.console().readKey();
    --pendingDosBytes_;
    return key;
  }

  void flushKeys() override { pty_.console().flushKeys(); }

  // What the last key sent, with the bytes that put the terminal back.
  void finish() { book(); }

  // By step: start-up first, then the keys of kSession.
  std::vector<KeyFigures> figures;
  CellScreen fullListScreen;

 private:
  void book() {
    figures.push_back({pty_.takeSent(), cellsChanged(last_, screen())});
    last_ = screen();
  }

  Pty& pty_;
  size_t next_ = 0;
  int pendingDosBytes_ = 0;
  CellScreen last_;
};

// "k3_bytes": the counters of the third key measured.
std::string counterName(int measured, const char* what) {
  char name[32];
  std::snprintf(name, sizeof name, "k%d_%s", measured, what);
  return name;
}

// A W-30 disk image of 32 tones, sixteen of one unit in each bank.
void writeFullImage(const fs::path& path) {
  std::vector<uint8_t> bytes = bench::blankDisk();
  uint8_t* area = bytes.data() + sectors::kToneParameterArea * kSectorBytes;
  uint8_t* directory = bytes.data() + sectors::kToneDirectory * kSectorBytes;
  for (int slot = 0; slot < kToneSlots; ++slot) {
    ImportedTone made;
    made.slot = slot;
    made.mainSlot = slot;
    made.name = "TONE" + std::to_string(slot + 1);
    made.bank = slot / 16;
    made.firstUnit = slot % 16;
    made.unitCount = 1;
    made.samples = kSamplesPerUnit - 1;
    uint8_t* block = area + slot * kToneBlockBytes;
    fillImportedBlock(toneRecordAt(block), made);
    std::memcpy(directory + slot * kDirectoryEntryBytes, block, kDirectoryEntryBytes);
  }
  bench::writeWhole(path, bytes);
}

// The main screen sent to a fresh terminal, then once more whole.
size_t fullRedrawBytes(const CellScreen& screen) {
  Pty pty;
  pty.takeSent();
  pty.console().screen() = screen;
  pty.console().present();
  pty.takeSent();
  pty.console().redrawAll();
  pty.console().present();
  return pty.takeSent();
}

void BM_TerminalBytes(benchmark::State& state) {
  std::setlocale(LC_ALL, "C.UTF-8");
  std::vector<KeyFigures> figures;
  size_t redraw = 0;
  for (auto _ : state) {
    bench::TempDir dir;
    const fs::path& home = dir.path();
    fs::create_directories(home / "D_IMAGES");
    writeFullImage(home / "D_IMAGES" / "FULL.SDK");
    try {
      Pty pty;
      EmptyDrive drive;
      ScriptedConsole console(pty);
      {
        App app(console, drive, home);
        app.run();
      }
      pty.closeConsole();
      console.finish();
      figures = console.figures;
      redraw = fullRedrawBytes(console.fullListScreen);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  // figures[0] is start-up; figures[k + 1] what key k of the session did.
  int measured = 0;
  for (size_t k = 0; k < kSession.size(); ++k) {
    if (*kSession[k].label == 0) continue;
    ++measured;
    state.counters[counterName(measured, "bytes")] = static_cast<double>(figures[k + 1].bytes);
    state.counters[counterName(measured, "cells")] = figures[k + 1].cells;
  }
  state.counters["startup_bytes"] = static_cast<double>(figures[0].bytes);
  state.counters["full_redraw_bytes"] = static_cast<double>(redraw);
}
BENCHMARK(BM_TerminalBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tonarc

int main(int argc, char** argv) {
  tonarc::bench::FigureReporter reporter;
  tonarc::bench::runBenchmarks(argc, argv, reporter);
  auto f = reporter.find("BM_TerminalBytes");
  if (f) {
    const double redraw = f->counter("full_redraw_bytes");
    std::printf("\n%-36s %8s %14s %11s %15s\n", "key (k1 ... in the table)", "bytes",
                "cells changed", "bytes/cell", "of a redraw");
    int measured = 0;
    for (const auto& step : tonarc::kSession) {
      if (*step.label == 0) continue;
      ++measured;
      const double bytes = f->counter(tonarc::counterName(measured, "bytes"));
      const double cells = f->counter(tonarc::counterName(measured, "cells"));
      std::printf("%-36s %8.0f %14.0f %11.1f %14.1f%%\n", step.label, bytes, cells,
                  cells > 0 ? bytes / cells : 0.0, 100 * bytes / redraw);
    }
    std::printf("%-36s %8.0f %14d %11.1f %14.1f%%\n", "the whole screen sent again", redraw,
                tonarc::kScreenRows * tonarc::kScreenCols,
                redraw / (tonarc::kScreenRows * tonarc::kScreenCols), 100.0);
    std::printf("%-36s %8.0f\n", "start-up (to the first key)", f->counter("startup_bytes"));
  }
  benchmark::Shutdown();
  return 0;
}
