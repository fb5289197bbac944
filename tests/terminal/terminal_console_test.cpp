#include "terminal/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <string>

namespace tonarc {
namespace {

// A pseudo-terminal of the given size; the test plays the user on the master
// side, reading what the console sends and typing keys.
class Pty {
 public:
  Pty(int rows, int cols) {
    std::setlocale(LC_ALL, "C.UTF-8");
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    int slave = -1;
    ok_ = openpty(&master_, &slave, nullptr, nullptr, &size) == 0;
    if (!ok_) return;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    in_ = fdopen(slave, "r");
    out_ = fdopen(dup(slave), "w");
  }
  ~Pty() {
    if (!ok_) return;
    fclose(in_);
    fclose(out_);
    close(master_);
  }
  bool ok() const { return ok_; }

  std::variant<std::unique_ptr<TerminalConsole>, std::string> open() {
    return openAs("xterm-256color");
  }
  std::variant<std::unique_ptr<TerminalConsole>, std::string> openAs(const std::string& type) {
    return TerminalConsole::open({in_, out_, type});
  }

  // What the console sent, once the pseudo-terminal has passed it all on.
  std::string output() {
    std::string text;
    char buffer[4096];
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) break;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }

  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  termios modes() {
    termios t{};
    tcgetattr(fileno(in_), &t);
    return t;
  }

 private:
  bool ok_ = false;
  int master_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

std::unique_ptr<TerminalConsole> openOrFail(Pty& pty) {
  auto opened = pty.open();
  if (auto* reason = std::get_if<std::string>(&opened)) {
    ADD_FAILURE() << *reason;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<TerminalConsole>>(opened));
}

TEST(TerminalConsole, RefusesATooSmallTerminalWithoutOutput) {
  for (auto [rows, cols] : {std::pair{23, 80}, std::pair{24, 79}, std::pair{20, 60}}) {
    Pty pty(rows, cols);
    ASSERT_TRUE(pty.ok());
    auto opened = pty.open();
    ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << cols << " x " << rows;
    EXPECT_NE(std::get<std::string>(opened).find("80 x 24"), std::string::npos);
    EXPECT_EQ(pty.output(), "") << cols << " x " << rows;
  }
}

// The screen learns the terminal's size: 24 rows leave the title row out,
// and the status line reaches as far as the columns do.
TEST(TerminalConsole, TellsTheScreenTheTerminalsSize) {
  struct Case {
    int rows, cols, shownRows, statusCols;
  };
  for (Case c : {Case{24, 80, 24, 80}, Case{25, 80, 25, 80}, Case{40, 132, 25, 132},
                 Case{30, 600, 25, kMaxStatusCols}}) {
    Pty pty(c.rows, c.cols);
    ASSERT_TRUE(pty.ok());
    auto console = openOrFail(pty);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->screen().shownRows, c.shownRows) << c.cols << " x " << c.rows;
    EXPECT_EQ(console->screen().statusCols(), c.statusCols) << c.cols << " x " << c.rows;
  }
}

TEST(TerminalConsole, RefusesStreamsThatAreNoTerminal) {
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  auto opened = TerminalConsole::open({file, file, "xterm-256color"});
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  EXPECT_EQ(ftell(file), 0);
  fclose(file);
}

TEST(TerminalConsole, RefusesATerminalThatCannotPlaceTheCursor) {
  // "dumb" is what an editor's shell window says it is: a terminal, but one
  // where no screen can be drawn.
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  termios before = pty.modes();
  auto opened = pty.openAs("dumb");
  ASSERT_TRUE(std::holds_alternative<std::string>(opened));
  EXPECT_NE(std::get<std::string>(opened).find("dumb"), std::string::npos)
      << std::get<std::string>(opened);
  EXPECT_EQ(pty.output(), "");
  termios after = pty.modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(TerminalConsole, SendsOnlyWhatChanged) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  auto console = openOrFail(pty);
  ASSERT_TRUE(console);
  for (auto& cell : console->screen().cells) cell = Cell{0xCD, 0x1F};  // '═' everywhere
  console->present();
  std::string full = pty.output();
  EXPECT_GT(full.size(), 2000u * 3);  // every cell, three UTF-8 bytes each

  console->present();
  EXPECT_EQ(pty.output(), "") << "an unchanged screen sends nothing";

  console->screen().at(12, 40) = Cell{'x', 0x1F};
  console->present();
  std::string one = pty.output();
  EXPECT_NE(one.find('x'), std::string::npos);
  // The cell, its move and colours, and curses' attribute reset at the end.
  EXPECT_LT(one.size(), 60u) << one;
  EXPECT_EQ(one.find("\xe2\x95\x90"), std::string::npos) << "unchanged cells were sent again";

  console->redrawAll();
  console->present();
  EXPECT_GT(pty.output().size(), 2000u * 3);
}

TEST(TerminalConsole, DrawsGlyphsAndPcColours) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  auto console = openOrFail(pty);
  ASSERT_TRUE(console);
  pty.output();
  struct Case {
    uint8_t ch, attr;
    const char* glyph;
    const char* sgr[2];
  };
  const Case cases[] = {
      {0x84, 0x1E, "\xc3\xa4", {"\033[93m", "\033[44m"}},      // ä, yellow on blue
      {0xC9, 0x47, "\xe2\x95\x94", {"\033[37m", "\033[41m"}},  // ╔, light grey on red
      {0x01, 0x62, "\xe2\x98\xba", {"\033[32m", "\033[43m"}},  // ☺, green on brown
      {'B', 0x8C, "B", {"\033[91m", "\033[0;5m"}},             // bright red, blinking
      {0x00, 0x03, " ", {"\033[36m", "\033[40m"}},             // character 0 is a blank
  };
  int col = 0;
  for (const auto& c : cases) {
    console->screen().at(5, col) = Cell{c.ch, c.attr};
    console->present();
    std::string out = pty.output();
    EXPECT_NE(out.find(c.glyph), std::string::npos) << "attr " << int(c.attr);
    for (const char* sgr : c.sgr) {
      EXPECT_NE(out.find(sgr), std::string::npos)
          << "attr " << int(c.attr) << " wants " << sgr + 1 << " in " << out;
    }
    col += 2;
  }
}

// A braille cell of a picture reaches the terminal as itself, and its
// glyph counts when the shadow looks for changed cells.
TEST(TerminalConsole, DrawsACharacterBeyondCodePage437) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  auto console = openOrFail(pty);
  ASSERT_TRUE(console);
  console->present();
  pty.output();
  console->screen().at(5, 3) = Cell{0xF9, 0x07, U'\u28FF'};
  console->present();
  EXPECT_NE(pty.output().find("\xe2\xa3\xbf"), std::string::npos);
  console->screen().at(5, 3) = Cell{0xF9, 0x07, U'\u2801'};
  console->present();
  EXPECT_NE(pty.output().find("\xe2\xa0\x81"), std::string::npos);
}

TEST(TerminalConsole, ShowsTheCursorOnlyWhenAsked) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  auto console = openOrFail(pty);
  ASSERT_TRUE(console);
  console->present();
  std::string start = pty.output();
  EXPECT_NE(start.find("\033[?25l"), std::string::npos) << "hidden at start";

  CellScreen& screen = console->screen();
  screen.cursorVisible = true;
  screen.cursorRow = 10;
  screen.cursorCol = 33;
  console->present();
  std::string shown = pty.output();
  EXPECT_NE(shown.find("\033[?25h"), std::string::npos);
  EXPECT_NE(shown.find("\033[11;34H"), std::string::npos) << shown;

  screen.cursorVisible = false;
  console->present();
  EXPECT_NE(pty.output().find("\033[?25l"), std::string::npos);
}

TEST(TerminalConsole, ReadsKeysAsDosBytes) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  auto console = openOrFail(pty);
  ASSERT_TRUE(console);
  pty.type("a\033[A\x03\xc3\xa4\r");
  std::string keys;
  for (int i = 0; i < 6; ++i) keys += static_cast<char>(console->readKey());
  EXPECT_EQ(keys, std::string("a\0\x48\x03\x84\r", 6));

  // A lone Esc comes through once the terminal stays silent after it.
  pty.type("\033");
  EXPECT_EQ(console->readKey(), 0x1B);

  // flushKeys drops what was typed but not read.
  pty.type("xyz");
  usleep(20000);
  console->flushKeys();
  pty.type("q");
  EXPECT_EQ(console->readKey(), 'q');
}

TEST(TerminalConsole, RestoresTheTerminalModes) {
  Pty pty(25, 80);
  ASSERT_TRUE(pty.ok());
  termios before = pty.modes();
  {
    auto console = openOrFail(pty);
    ASSERT_TRUE(console);
    console->present();
    termios during = pty.modes();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw, without echo";
  }
  termios after = pty.modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
  EXPECT_NE(pty.output().find("\033[?1049l"), std::string::npos) << "left the alternate screen";
}

}  // namespace
}  // namespace tonarc
