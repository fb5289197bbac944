#pragma once
// The console on a real terminal, through ncursesw: the cell buffer drawn as
// Unicode glyphs in the PC colours (only cells that changed are sent), and the
// keyboard read as raw bytes and decoded into DOS key bytes.
//
// While it exists the terminal is in raw mode, so Ctrl+C and Ctrl+Z arrive as
// keys. SIGTERM and SIGHUP are taken while the program waits for a key or
// presents the screen: the terminal is restored first, then the process ends
// by the signal. A terminal that shrinks below 80 x 24 shows a notice, and
// typed keys are dropped, until it is large enough again. At 24 rows the
// title row is left out; wider than 80 columns, the status line reaches on.

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "terminal/console.h"
#include "terminal/key_decoder.h"

struct screen;  // ncurses' SCREEN

namespace tonarc {

class TerminalConsole : public Console {
 public:
  struct Streams {
    FILE* in = stdin;
    FILE* out = stdout;
    // The terminal type; empty takes $TERM.
    std::string termType;
  };

  // Refuses, with a one-line reason and before anything reaches the screen,
  // when the streams are no terminal, the terminal is smaller than 80 x 24, of
  // an unknown type, or of a type that cannot place the cursor.
  static std::variant<std::unique_ptr<TerminalConsole>, std::string> open(Streams streams);
  static std::variant<std::unique_ptr<TerminalConsole>, std::string> open() {
    return open(Streams{});
  }

  // Leaves the terminal as it was before open.
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void present() override;
  uint8_t readKey() override;
  void flushKeys() override;

  // Sends every cell again at the next present, as after a resize.
  void redrawAll();

 private:
  struct SignalState;
  TerminalConsole(::screen* screen, int inFd, int outFd, std::unique_ptr<SignalState> signals);

  void drawCells();
  void drawStatusTail();
  // Tells the screen the size last read.
  void takeSize();
  void placeCursor();
  void showSizeNotice();
  // Reads the terminal's size; the notice or a full redraw follows a change.
  void updateSize();
  // Handles the signals that arrived; returns only if none ends the program.
  void takeSignals();
  [[noreturn]] void endBySignal(int signal);
  void restoreTerminal();
  // Reads what the terminal sent; false when nothing came before the timeout.
  bool readInput(int timeoutMs);
  struct Style {
    unsigned attrs;
    short pair;
  };
  Style styleFor(uint8_t attr);

  ::screen* screen_;
  int inFd_;
  int outFd_;
  std::unique_ptr<SignalState> signals_;
  KeyDecoder decoder_;

  std::array<Cell, kScreenRows * kScreenCols> shadow_{};
  std::array<Cell, kMaxStatusCols - kScreenCols> shadowTail_{};
  bool shadowValid_ = false;
  int shownCursorVisibility_ = -1;  // what curs_set was last given
  bool tooSmall_ = false;
  int rows_ = 0;
  int cols_ = 0;

  bool colors_ = false;
  bool brightColors_ = false;       // 16 colours; else bright is bold
  std::array<short, 256> pairs_{};  // colour pair per attribute byte, 0 until first used
  short nextPair_ = 1;
  int pairLimit_ = 0;
  std::array<wchar_t, 256> glyphs_{};
};

}  // namespace tonarc
