#pragma once
// A console without a terminal: the cell buffer plus a scripted key queue.
// When the script runs dry, readKey throws KeyScriptExhausted, so a test that
// expects more input than it gave fails instead of hanging.

#include <deque>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "terminal/console.h"

namespace tonarc {

struct KeyScriptExhausted : std::runtime_error {
  KeyScriptExhausted() : std::runtime_error("the key script ran dry") {}
};

class HeadlessConsole : public Console {
 public:
  // A terminal of this size: 24 rows leave the title row out, more than 80
  // columns widen the status line.
  explicit HeadlessConsole(int rows = kScreenRows, int cols = kScreenCols) { resize(rows, cols); }
  void resize(int rows, int cols) {
    screen().shownRows = rows < kScreenRows ? rows : kScreenRows;
    screen().shownCols = cols;
  }
  void present() override { ++presentCount_; }
  uint8_t readKey() override;
  void flushKeys() override { keys_.clear(); }

  // Plain bytes, each one key.
  void type(std::string_view bytes);
  void key(uint8_t byte) { keys_.push_back(byte); }
  // An extended key: the prefix 0 and the scan code.
  void extended(uint8_t scanCode);
  // Marks a point in the script: when readKey reaches it, a copy of the screen
  // is kept in snapshots(), so a test can look inside a dialog that is open.
  void snapshot() { keys_.push_back(kSnapshot); }
  const std::vector<CellScreen>& snapshots() const { return snapshots_; }
  size_t pendingKeys() const { return keys_.size(); }
  int presentCount() const { return presentCount_; }

 private:
  static constexpr int kSnapshot = -1;
  std::deque<int> keys_;
  std::vector<CellScreen> snapshots_;
  int presentCount_ = 0;
};

}  // namespace tonarc
