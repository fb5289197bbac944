#pragma once
// A Ui on the headless console, with helpers to read the screen back.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "terminal/headless_console.h"
#include "ui/ui.h"

namespace tonarc::testing {

// The headless console, plus two things a test of a modal loop needs: a copy
// of the screen as it was before each key was read, and keys typed "later",
// which reach the queue only once everything typed before them was read, so
// that a keyboard flush drops only what was waiting at that moment.
class TestConsole : public HeadlessConsole {
 public:
  uint8_t readKey() override {
    if (pendingKeys() == 0 && !later_.empty()) {
      type(later_.front());
      later_.pop_front();
    }
    shots.push_back(screen());
    return HeadlessConsole::readKey();
  }
  void flushKeys() override {
    ++flushes;
    HeadlessConsole::flushKeys();
  }
  void typeLater(std::string bytes) { later_.push_back(std::move(bytes)); }

  std::vector<CellScreen> shots;  // shots[i]: the screen before key i was read
  int flushes = 0;

 private:
  std::deque<std::string> later_;
};

class UiTest : public ::testing::Test {
 protected:
  TestConsole console;
  Ui ui{console};

  CellScreen& screen() { return console.screen(); }
  // cols cells of one row from col on, as UTF-8.
  std::string text(int row, int col, int cols) { return textOf(screen(), row, col, cols); }
  uint8_t attr(int row, int col) { return screen().at(row, col).attr; }
  static std::string textOf(const CellScreen& s, int row, int col, int cols) {
    std::string bytes;
    for (int c = col; c < col + cols; ++c) bytes += static_cast<char>(s.at(row, c).ch);
    return utf8FromCp437(bytes);
  }
  // Every cell different in character and colour, so a restore that misses
  // or shifts a cell shows.
  void fillPattern() {
    for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
      screen().cells[i] = Cell{static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(i % 251)};
    }
  }
};

}  // namespace tonarc::testing
