#pragma once
// A console without a terminal: the cell buffer plus a scripted key queue.
// When the script runs dry, readKey throws KeyScriptExhausted, so a test that
// expects more input than it gave fails instead of hanging.

#include <deque>
#include <initializer_list>
#include <string_view>

#include "platform/console.h"

namespace tonarc {

struct KeyScriptExhausted : std::runtime_error {
  KeyScriptExhausted() : std::runtime_error("the key script ran dry") {}
};

class HeadlessConsole : public Console {
 public:
  void present() override { ++presentCount_; }
  uint8_t readKey() override;
  void flushKeys() override { keys_.clear(); }

  // Plain bytes, each one key.
  void type(std::string_view bytes);
  void key(uint8_t byte) { keys_.push_back(byte); }
  // An extended key: the prefix 0 and the scan code.
  void extended(uint8_t scanCode);
  size_t pendingKeys() const { return keys_.size(); }
  int presentCount() const { return presentCount_; }

 private:
  std::deque<uint8_t> keys_;
  int presentCount_ = 0;
};

}  // namespace tonarc
