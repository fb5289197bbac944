#include "terminal/terminal_console.h"

// The macro forms of curses would clash with ordinary names such as clear().
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "terminal/cp437.h"

namespace tonarc {

// The signals the console answers, read through a signalfd so that nothing
// runs inside a signal handler: they stay blocked while the console exists.
struct TerminalConsole::SignalState {
  int fd = -1;
  sigset_t watched{};
  sigset_t previousMask{};
  struct sigaction previousTerm {};
  struct sigaction previousHup {};
  struct sigaction previousInt {};
  struct sigaction previousQuit {};
  struct sigaction previousWinch {};

  bool blocked = false;

  ~SignalState() {
    if (fd >= 0) ::close(fd);
    if (!blocked) return;
    // Put the handlers back first: a signal still pending is delivered as
    // the unblock happens and should meet the program's original handling.
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGHUP, &previousHup, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGQUIT, &previousQuit, nullptr);
    sigaction(SIGWINCH, &previousWinch, nullptr);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  }
};

namespace {

// A crash (a fault, an abort) cannot wait for the signalfd: its handler
// puts the terminal back at once, with calls that are safe in a handler,
// says what happened, and passes the signal on to what handled it before.
// A handler has nowhere else to find the terminal, so it lives here; it is
// set while a console exists and read only by the handler.
struct CrashRestore {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  termios modes{};
  struct sigaction previous[5]{};
};
CrashRestore crashRestore;  // NOLINT: reached from a signal handler
constexpr int kCrashSignals[5] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void writeAll(int fd, const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  while (n > 0) {
    ssize_t w = ::write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

void onCrash(int signal) {
  int index = 0;
  while (index < 5 && kCrashSignals[index] != signal) ++index;
  if (crashRestore.armed) {
    crashRestore.armed = 0;
    // Attributes off, cursor shown, the alternate screen left, the modes back.
    writeAll(crashRestore.fd, "\033[0m\033[?25h\033[?1049l\r\n");
    tcsetattr(crashRestore.fd, TCSANOW, &crashRestore.modes);
    const char* name = signal == SIGSEGV   ? "segmentation fault"
                       : signal == SIGBUS  ? "bus error"
                       : signal == SIGFPE  ? "arithmetic fault"
                       : signal == SIGILL  ? "illegal instruction"
                                           : "aborted";
    writeAll(2, "tonarc: internal error: ");
    writeAll(2, name);
    writeAll(2, "\n");
  }
  if (index < 5) sigaction(signal, &crashRestore.previous[index], nullptr);
  raise(signal);
}

void armCrashRestore(int fd, const termios& modes) {
  crashRestore.fd = fd;
  crashRestore.modes = modes;
  for (int i = 0; i < 5; ++i) {
    struct sigaction action {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    sigaction(kCrashSignals[i], &action, &crashRestore.previous[i]);
  }
  crashRestore.armed = 1;
}

void disarmCrashRestore() {
  if (crashRestore.fd < 0) return;
  crashRestore.armed = 0;
  for (int i = 0; i < 5; ++i) sigaction(kCrashSignals[i], &crashRestore.previous[i], nullptr);
  crashRestore.fd = -1;
}

}  // namespace

namespace {

// curses numbers the colours differently from the PC: PC order is black,
// blue, green, cyan, red, magenta, brown, light grey.
constexpr std::array<short, 8> kCursesColor = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

struct Size {
  int rows = 0;
  int cols = 0;
};

Size terminalSize(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

bool largeEnough(Size size) { return size.rows >= kMinScreenRows && size.cols >= kScreenCols; }

std::string sizeText(Size size) {
  return std::to_string(size.cols) + " x " + std::to_string(size.rows);
}

bool ignored(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action.sa_handler == SIG_IGN;
}

}  // namespace

std::variant<std::unique_ptr<TerminalConsole>, std::string> TerminalConsole::open(Streams streams) {
  int inFd = streams.in ? fileno(streams.in) : -1;
  int outFd = streams.out ? fileno(streams.out) : -1;
  if (inFd < 0 || outFd < 0 || !isatty(inFd) || !isatty(outFd)) {
    return std::string("standard input and output must be a terminal");
  }
  Size size = terminalSize(outFd);
  if (size.rows == 0 || size.cols == 0) {
    return std::string("cannot tell the size of the terminal");
  }
  if (!largeEnough(size)) {
    return "the terminal is " + sizeText(size) + ", it must be at least 80 x 24";
  }
  std::string termType = streams.termType;
  if (termType.empty()) {
    const char* env = std::getenv("TERM");
    if (env == nullptr || *env == '\0') return std::string("TERM is not set");
    termType = env;
  }

  // Blocked before newterm: the handlers curses installs for them never run,
  // and they are replaced by the previous ones when the console goes.
  auto signals = std::make_unique<SignalState>();
  sigemptyset(&signals->watched);
  sigaddset(&signals->watched, SIGWINCH);
  // Where the program was started to ignore a signal (nohup), it stays ignored.
  // In raw mode the keyboard sends no SIGINT or SIGQUIT (Ctrl+C is a key),
  // but kill can: they end the program as SIGTERM does.
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    if (!ignored(signal)) sigaddset(&signals->watched, signal);
  }
  sigaction(SIGTERM, nullptr, &signals->previousTerm);
  sigaction(SIGHUP, nullptr, &signals->previousHup);
  sigaction(SIGINT, nullptr, &signals->previousInt);
  sigaction(SIGQUIT, nullptr, &signals->previousQuit);
  sigaction(SIGWINCH, nullptr, &signals->previousWinch);
  if (sigprocmask(SIG_BLOCK, &signals->watched, &signals->previousMask) != 0) {
    return std::string("cannot take the terminal's signals");
  }
  signals->blocked = true;
  signals->fd = signalfd(-1, &signals->watched, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals->fd < 0) return std::string("cannot take the terminal's signals");

  // The size comes from the terminal itself, never from LINES and COLUMNS.
  use_env(FALSE);
  use_tioctl(TRUE);
  // newterm already changes the terminal's modes; a refusal puts them back.
  termios modes{};
  bool modesSaved = tcgetattr(outFd, &modes) == 0;
  ::screen* screen = newterm(termType.c_str(), streams.out, streams.in);
  if (screen == nullptr) return "unknown terminal type " + termType;
  // Without cursor addressing (TERM=dumb, as editors' shell windows say)
  // curses cannot lay the screen out; it would draw scattered fragments.
  const char* cursorAddress = tigetstr("cup");
  if (cursorAddress == nullptr || cursorAddress == reinterpret_cast<const char*>(-1)) {
    delscreen(screen);
    if (modesSaved) tcsetattr(outFd, TCSADRAIN, &modes);
    return "the terminal type " + termType + " cannot place the cursor";
  }
  if (modesSaved) armCrashRestore(outFd, modes);
  return std::unique_ptr<TerminalConsole>(
      new TerminalConsole(screen, inFd, outFd, std::move(signals)));
}

TerminalConsole::TerminalConsole(::screen* screen, int inFd, int outFd,
                                 std::unique_ptr<SignalState> signals)
    : screen_(screen), inFd_(inFd), outFd_(outFd), signals_(std::move(signals)) {
  set_term(screen_);
  raw();
  noecho();
  nonl();
  // Our decoder reads the raw bytes and decides about Esc by its own timeout.
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  set_escdelay(static_cast<int>(KeyDecoder::kDefaultEscapeTimeout.count()));
  // Input is ours alone; curses must not peek at it to cut an update short.
  typeahead(-1);
  scrollok(stdscr, FALSE);

  if (has_colors()) {
    start_color();
    colors_ = true;
    brightColors_ = COLORS >= 16;
    pairLimit_ = COLOR_PAIRS;
  }
  for (int b = 0; b < 256; ++b) {
    auto glyph = static_cast<wchar_t>(cp437ToUnicode(static_cast<uint8_t>(b)));
    // A glyph the terminal would draw wider or narrower than one cell would
    // shift the rest of the row.
    glyphs_[b] = wcwidth(glyph) == 1 ? glyph : L'?';
  }
  Size size = terminalSize(outFd_);
  rows_ = size.rows;
  cols_ = size.cols;
  takeSize();
  werase(stdscr);
}

void TerminalConsole::takeSize() {
  screen().shownRows = std::min(rows_, kScreenRows);
  screen().shownCols = cols_;
}

TerminalConsole::~TerminalConsole() { restoreTerminal(); }

void TerminalConsole::restoreTerminal() {
  if (screen_ == nullptr) return;
  set_term(screen_);
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  disarmCrashRestore();
  signals_.reset();
}

void TerminalConsole::endBySignal(int signal) {
  restoreTerminal();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void TerminalConsole::takeSignals() {
  signalfd_siginfo info{};
  bool resized = false;
  while (::read(signals_->fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGWINCH) {
      resized = true;
    } else {
      endBySignal(static_cast<int>(info.ssi_signo));
    }
  }
  if (resized) updateSize();
}

void TerminalConsole::updateSize() {
  Size size = terminalSize(outFd_);
  if (size.rows == 0 || size.cols == 0) return;
  if (size.rows != rows_ || size.cols != cols_) {
    rows_ = size.rows;
    cols_ = size.cols;
    resizeterm(rows_, cols_);
    takeSize();
  }
  bool small = !largeEnough(size);
  if (small) {
    tooSmall_ = true;
    showSizeNotice();
  } else if (tooSmall_) {
    tooSmall_ = false;
    redrawAll();
  } else {
    // The terminal may have reflowed or kept stale cells; start clean.
    redrawAll();
  }
}

void TerminalConsole::showSizeNotice() {
  werase(stdscr);
  // Short lines, so that they fit even a narrow terminal unbroken.
  std::string lines[] = {"The terminal is " + sizeText({rows_, cols_}) + ".",
                         "tonarc needs at least 80 x 24.", "Please make it larger."};
  wattrset(stdscr, A_NORMAL);
  int row = 0;
  for (const auto& line : lines) {
    mvwaddnstr(stdscr, row++, 0, line.c_str(), static_cast<int>(line.size()));
  }
  leaveok(stdscr, TRUE);
  curs_set(0);
  shownCursorVisibility_ = 0;
  clearok(curscr, TRUE);
  wrefresh(stdscr);
  shadowValid_ = false;
}

void TerminalConsole::redrawAll() {
  shadowValid_ = false;
  werase(stdscr);
  clearok(curscr, TRUE);
}

TerminalConsole::Style TerminalConsole::styleFor(uint8_t attr) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  unsigned attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
  if (!colors_) {
    if (fg & 0x08) attrs |= A_BOLD;
    if (bg != 0) attrs |= A_REVERSE;
    return {attrs, 0};
  }
  if (!brightColors_ && (fg & 0x08)) attrs |= A_BOLD;
  int key = brightColors_ ? (bg << 4) | fg : (bg << 4) | (fg & 0x07);
  short& pair = pairs_[key];
  if (pair == 0 && nextPair_ < pairLimit_) {
    auto cursesFg =
        static_cast<short>(kCursesColor[fg & 0x07] + (brightColors_ && (fg & 0x08) ? 8 : 0));
    init_pair(nextPair_, cursesFg, kCursesColor[bg]);
    pair = nextPair_++;
  }
  // With every pair taken the cell keeps the terminal's default colours.
  return {attrs, pair};
}

void TerminalConsole::drawCells() {
  const auto& cells = screen().cells;
  std::array<cchar_t, kScreenCols> run{};
  // A terminal of 24 rows goes without the title row.
  const int rows = std::min(rows_, kScreenRows);
  for (int row = 0; row < rows; ++row) {
    int col = 0;
    while (col < kScreenCols) {
      int index = row * kScreenCols + col;
      if (shadowValid_ && cells[index] == shadow_[index]) {
        ++col;
        continue;
      }
      // A run of changed cells goes out in one call.
      int start = col;
      int length = 0;
      while (col < kScreenCols) {
        index = row * kScreenCols + col;
        if (shadowValid_ && cells[index] == shadow_[index]) break;
        const Cell& cell = cells[index];
        Style style = styleFor(cell.attr);
        auto wide = static_cast<wchar_t>(cell.glyph);
        wchar_t text[2] = {cell.glyph != 0 && wcwidth(wide) == 1 ? wide : glyphs_[cell.ch], L'\0'};
        setcchar(&run[length], text, style.attrs, style.pair, nullptr);
        ++length;
        ++col;
      }
      mvwadd_wchnstr(stdscr, row, start, run.data(), length);
    }
  }
  drawStatusTail();
  shadow_ = cells;
  shadowValid_ = true;
}

void TerminalConsole::drawStatusTail() {
  const auto& tail = screen().statusTail;
  const int cols = std::min(cols_, kMaxStatusCols) - kScreenCols;
  if (shadowValid_ && tail == shadowTail_) return;
  for (int k = 0; k < cols; ++k) {
    const Cell& cell = tail[static_cast<size_t>(k)];
    Style style = styleFor(cell.attr);
    wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
    cchar_t one{};
    setcchar(&one, text, style.attrs, style.pair, nullptr);
    mvwadd_wchnstr(stdscr, kStatusRow, kScreenCols + k, &one, 1);
  }
  shadowTail_ = tail;
}

void TerminalConsole::placeCursor() {
  const CellScreen& cs = screen();
  bool visible = cs.cursorVisible && cs.cursorRow >= 0 &&
                 cs.cursorRow < std::min(rows_, kScreenRows) && cs.cursorCol >= 0 &&
                 cs.cursorCol < kScreenCols;
  if (visible) {
    leaveok(stdscr, FALSE);
    wmove(stdscr, cs.cursorRow, cs.cursorCol);
  } else {
    // A hidden cursor may stay wherever the last output left it.
    leaveok(stdscr, TRUE);
  }
  int visibility = visible ? 1 : 0;
  if (visibility != shownCursorVisibility_) {
    curs_set(visibility);
    shownCursorVisibility_ = visibility;
  }
}

void TerminalConsole::present() {
  set_term(screen_);
  takeSignals();
  if (tooSmall_) return;
  drawCells();
  placeCursor();
  wnoutrefresh(stdscr);
  doupdate();
}

bool TerminalConsole::readInput(int timeoutMs) {
  std::array<pollfd, 2> fds = {{{inFd_, POLLIN, 0}, {signals_->fd, POLLIN, 0}}};
  int ready = poll(fds.data(), fds.size(), timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) return false;
    endBySignal(SIGHUP);
  }
  if (fds[1].revents & POLLIN) takeSignals();
  if (fds[0].revents & POLLIN) {
    std::array<unsigned char, 256> buffer{};
    ssize_t count = ::read(inFd_, buffer.data(), buffer.size());
    if (count > 0) {
      for (ssize_t i = 0; i < count; ++i) decoder_.feed(buffer[i]);
      return true;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    // End of input: the terminal has gone away, as with a hangup.
    endBySignal(SIGHUP);
  }
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) endBySignal(SIGHUP);
  return false;
}

uint8_t TerminalConsole::readKey() {
  present();
  for (;;) {
    if (decoder_.hasKeyBytes() && !tooSmall_) return decoder_.takeKeyByte();
    int timeoutMs = decoder_.waitingForTime() ? static_cast<int>(decoder_.timeLeft().count()) : -1;
    auto before = std::chrono::steady_clock::now();
    if (!readInput(timeoutMs)) {
      decoder_.elapse(std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - before));
    }
    // Keys typed blind, while the notice hides the screen, would do things
    // the user cannot see.
    if (tooSmall_) decoder_.dropKeyBytes();
    // A resize asked for the whole screen again.
    if (!shadowValid_ && !tooSmall_) present();
  }
}

void TerminalConsole::flushKeys() {
  // What the terminal has sent but we have not read yet counts as typed.
  while (readInput(0)) {
  }
  decoder_.dropKeyBytes();
}

}  // namespace tonarc
